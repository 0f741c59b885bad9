#pragma once
// Test clips for the frei0r hosts: moving pictures with structure in every direction,
// numbered PNG files of them, and reading rendered PNG frames back.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "support/core_mix.h"
#include "support/seeded_bytes.h"

namespace tubeoff::testing {

// Frame `frame` of clip `clip`: red rises along the line, green down the picture, blue is
// seeded noise; all three move with the frame number, and the two clips differ.
inline Picture clipFrame(int clip, int frame, std::int32_t width, std::int32_t height)
{
    Picture picture{width, height, 3, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    SeededBytes noise(static_cast<std::uint64_t>(clip * 1000 + frame));
    for (std::int32_t line = 0; line < height; ++line) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* rgb = picture.bytes.data() + picture.offset(x, line);
            rgb[0] = static_cast<std::uint8_t>(x * 4 + frame * 3 + clip * 90);
            rgb[1] = static_cast<std::uint8_t>(line * 5 + frame * 7);
            rgb[2] = noise.nextByte();
        }
    }
    return picture;
}

// dir/prefix_NNN.png
inline std::string framePath(const std::filesystem::path& dir, const char* prefix, int number)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s_%03d.png", prefix, number);
    return (dir / name).string();
}

inline bool writePng(const std::string& path, const Picture& picture)
{
    return stbi_write_png(path.c_str(), picture.width, picture.height, picture.channels, picture.bytes.data(),
                          picture.width * picture.channels) != 0;
}

// The picture as three-channel RGB, or nothing when the file cannot be read.
inline std::optional<Picture> readPng(const std::string& path)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (data == nullptr) return std::nullopt;
    Picture picture{width, height, 3,
                    std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(width) * height * 3)};
    stbi_image_free(data);
    return picture;
}

// The first byte where two pictures differ, 0 when their sizes differ, -1 when equal.
inline long firstDifference(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.bytes.size() != b.bytes.size()) {
        return 0;
    }
    for (std::size_t i = 0; i < a.bytes.size(); ++i) {
        if (a.bytes[i] != b.bytes[i]) return static_cast<long>(i);
    }
    return -1;
}

}  // namespace tubeoff::testing
