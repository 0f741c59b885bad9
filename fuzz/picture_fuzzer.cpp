// Reads one picture from fuzz input through the same path the tubeoff program takes for
// a file: signature, header, size checks, then the pixels. Every input must end in a
// picture of the declared size or a PictureError; anything else (a fault the sanitizers see,
// another exception, a picture of the wrong size) aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "tubeoff/pictures/picture_files.h"

namespace {
constexpr std::uint64_t kMostDecodedPixels = std::uint64_t{1} << 22;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tubeoff::pictures;
    try {
        PictureFile file(std::make_unique<MemorySource>(data, size, "input"));
        const PictureSize declared = file.size();
        // Headers of any size are checked; pixels are decoded for pictures of up to a few
        // megabytes, so a file that really holds a huge picture (arithmetic-coded JPEG
        // compresses a plain one to almost nothing) stays inside the fuzzer's memory limit.
        if (std::uint64_t{static_cast<std::uint32_t>(declared.width)} * static_cast<std::uint32_t>(declared.height) >
            kMostDecodedPixels) {
            return 0;
        }
        const RgbImage picture = file.decode();
        const std::size_t expected =
            static_cast<std::size_t>(declared.width) * static_cast<std::size_t>(declared.height) * 3;
        if (picture.width != declared.width || picture.height != declared.height || picture.rgb.size() != expected) {
            std::fprintf(stderr, "picture of %dx%d (%zu bytes) for a header of %dx%d\n", static_cast<int>(picture.width),
                         static_cast<int>(picture.height), picture.rgb.size(), static_cast<int>(declared.width),
                         static_cast<int>(declared.height));
            std::abort();
        }
    } catch (const PictureError& error) {
        // A refusal must say what is wrong with the input it names.
        if (std::string(error.what()).rfind("input: ", 0) != 0) {
            std::fprintf(stderr, "message without the file's name: %s\n", error.what());
            std::abort();
        }
    }
    return 0;
}
