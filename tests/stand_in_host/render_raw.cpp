/*
 * Renders one whole frame from two raw picture files through the loaded module and writes the raw
 * output. Arguments and input files are checked before the module is loaded, so bad input is
 * reported without running it. Problems found here go to stderr and give exit code 2.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apply_frames.h"
#include "modes.h"
#include "support/sweep.h"
#include "tubeoff/float_bits.h"

namespace tubeoff::host {

namespace {
// Accepts a whole decimal number from 1 to 100000. Text such as "12x" is refused because `end`
// stops before the terminator, and `value` is then left untouched.
bool parseInt(const char* text, std::int32_t& value)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 1 || v > 100000) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// Takes the float's bit pattern in hexadecimal, so progress arrives without decimal rounding:
// 3E2E147B is 0.17.
bool parseBits(const char* text, std::uint32_t& bits)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 16);
    if (errno != 0 || end == text || *end != '\0' || v > 0xFFFFFFFFul) return false;
    bits = static_cast<std::uint32_t>(v);
    return true;
}

bool readExactly(const char* path, std::size_t size, std::vector<std::uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "render: cannot open %s\n", path);
        return false;
    }
    // Asking for one byte more than expected exposes a file that is too long: for size 336, a
    // 400-byte file gives 337. The extra byte is dropped again below.
    bytes.assign(size + 1, 0);
    const std::size_t got = std::fread(bytes.data(), 1, size + 1, f);
    std::fclose(f);
    bytes.resize(size);
    if (got != size) {
        std::fprintf(stderr, "render: %s holds %s bytes, expected %lu (stride x height)\n", path,
                     got > size ? "more than" : std::to_string(got).c_str(), static_cast<unsigned long>(size));
        return false;
    }
    return true;
}
}  // namespace

int renderRaw(int argc, char** argv)
{
    std::int32_t frameWidth = 0;
    std::int32_t height = 0;
    std::uint32_t bits = 0;
    if (argc != 8 || !parseInt(argv[2], frameWidth) || !parseInt(argv[3], height) || !parseBits(argv[6], bits)) {
        std::fprintf(stderr, "usage: stand_in_host render FRAMEWIDTH HEIGHT A.raw B.raw PROGRESS_BITS_HEX OUT.raw\n");
        return 2;
    }
    const std::size_t size = static_cast<std::size_t>(hostRowStride(frameWidth)) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> a;
    std::vector<std::uint8_t> b;
    if (!readExactly(argv[4], size, a) || !readExactly(argv[5], size, b)) return 2;

    const LoadedModule module = loadModule();
    HostFrames frames(frameWidth, height);
    frames.fillFrom(a, b);
    applyToFrames(module.applyEffect, frames, {0, 0, frameWidth, height}, floatFromBits(bits));

    std::FILE* out = std::fopen(argv[7], "wb");
    // fclose is tested too, because buffered bytes may fail to reach the disk only at that point.
    if (out == nullptr || std::fwrite(frames.output(), 1, size, out) != size || std::fclose(out) != 0) {
        std::fprintf(stderr, "render: cannot write %s\n", argv[7]);
        return 2;
    }
    return 0;
}

}  // namespace tubeoff::host
