// Renders one frame from fuzz input with both renderers on frames that end exactly at the
// working rectangle's last byte, so any read or write past it faults under
// AddressSanitizer. Aborts when the renderers disagree, when a byte outside the
// rectangle changes, or when the rectangle depends on what the output held before.
//
// Input bytes (missing bytes read as 0):
//   0  rectangle width, 0..64          1  rectangle height, 0..64
//   2  extra frame width, 0..7         3  originX, 0..extra frame width
//   4  originY, 0..3                   5..8  progress, the float's bits, little-endian
//   9  bit 0: which renderer draws first (0 reference, 1 fast); bit 1: pixels of four
//      bytes in packed rows (otherwise three bytes, rows padded to four); bit 2: row 0
//      last in memory (a negative row stride)
//   10.. pixel bytes of clips A and B, repeated to fill them (seeded when absent)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tubeoff/float_bits.h"
#include "tubeoff/frame_layout.h"
#include "tubeoff/progress_text.h"
#include "tubeoff/timeline.h"

namespace {

using tubeoff::Renderer;

struct Input {
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t byte(std::size_t i) const { return i < size ? data[i] : 0; }
};

struct Layout {
    std::int32_t width;
    std::int32_t height;
    std::int32_t frameWidth;
    std::int32_t originX;
    std::int32_t originY;
    std::int32_t pixelBytes;
    bool rowZeroLast;
    std::int32_t stride;     // bytes from one line of memory to the next
    std::int32_t firstLine;  // the memory line of the rectangle's first line in memory
    std::size_t row0;        // the rectangle's row 0, pixel 0 in each frame
    std::size_t bytes;       // frame size: up to the rectangle's last byte in memory and no further

    bool inside(std::size_t i) const
    {
        const auto line = static_cast<std::int64_t>(i / static_cast<std::size_t>(stride));
        const auto x = static_cast<std::int64_t>(i % static_cast<std::size_t>(stride));
        return line >= firstLine && line < firstLine + height && x >= pixelBytes * originX &&
               x < pixelBytes * (originX + width);
    }
};

Layout layoutFrom(const Input& in)
{
    Layout l{};
    l.width = in.byte(0) % 65;
    l.height = in.byte(1) % 65;
    const std::int32_t extra = in.byte(2) % 8;
    l.frameWidth = l.width + extra;
    l.originX = in.byte(3) % (extra + 1);
    l.originY = in.byte(4) % 4;
    l.pixelBytes = (in.byte(9) & 2) != 0 ? tubeoff::kOpaquePixelBytes : tubeoff::kPackedPixelBytes;
    l.rowZeroLast = (in.byte(9) & 4) != 0;
    l.stride = l.pixelBytes == tubeoff::kPackedPixelBytes ? tubeoff::rowStrideFor(l.frameWidth)
                                                          : l.pixelBytes * l.frameWidth;
    // Row 0 last: the frame's rows below the rectangle's come after it in memory, where
    // the frame ends, so its first memory line is the rectangle's last row.
    l.firstLine = l.rowZeroLast ? 0 : l.originY;
    const std::size_t first = static_cast<std::size_t>(l.firstLine) * l.stride +
                              static_cast<std::size_t>(l.pixelBytes) * l.originX;
    const bool empty = l.width == 0 || l.height == 0;
    const std::size_t lastLine = empty ? 0 : static_cast<std::size_t>(l.height - 1) * l.stride;
    l.row0 = l.rowZeroLast ? first + lastLine : first;
    l.bytes = empty ? first : first + lastLine + static_cast<std::size_t>(l.pixelBytes) * l.width;
    return l;
}

std::unique_ptr<std::uint8_t[]> frame(const Layout& l)
{
    // At least one byte so an empty rectangle still has an address to start from.
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[l.bytes > 0 ? l.bytes : 1]);
}

void fillPixels(std::uint8_t* a, std::uint8_t* b, std::size_t bytes, const Input& in)
{
    const std::size_t first = 10;
    if (in.size > first) {
        const std::size_t n = in.size - first;
        for (std::size_t i = 0; i < bytes; ++i) {
            a[i] = in.data[first + i % n];
            b[i] = in.data[first + (i + n / 2) % n];
        }
        return;
    }
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < bytes; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        a[i] = static_cast<std::uint8_t>(state >> 56);
        b[i] = static_cast<std::uint8_t>(state >> 48);
    }
}

[[noreturn]] void fail(const char* what, const Layout& l, float progress, std::size_t at)
{
    std::fprintf(stderr,
                 "render_fuzzer: %s at byte %zu (rectangle %d x %d at %d, %d, frame width %d, "
                 "%d-byte pixels, row 0 %s, %s)\n",
                 what, at, l.width, l.height, l.originX, l.originY, l.frameWidth, l.pixelBytes,
                 l.rowZeroLast ? "last" : "first", tubeoff::describeProgress(progress).c_str());
    std::abort();
}

void render(const Layout& l, std::uint8_t* output, const std::uint8_t* a, const std::uint8_t* b, float progress,
            Renderer renderer)
{
    const std::int32_t stride = l.rowZeroLast ? -l.stride : l.stride;
    const tubeoff::WorkArea work{output + l.row0, a + l.row0, b + l.row0, stride, l.width, l.height, l.pixelBytes};
    tubeoff::renderFrame(work, progress, renderer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Input in{data, size};
    const Layout l = layoutFrom(in);
    std::uint32_t bits = 0;
    for (int k = 0; k < 4; ++k) bits |= static_cast<std::uint32_t>(in.byte(5 + k)) << (8 * k);
    const float progress = tubeoff::floatFromBits(bits);
    const Renderer first = (in.byte(9) & 1) != 0 ? Renderer::Fast : Renderer::Reference;
    const Renderer second = first == Renderer::Fast ? Renderer::Reference : Renderer::Fast;

    const auto a = frame(l);
    const auto b = frame(l);
    fillPixels(a.get(), b.get(), l.bytes, in);

    const auto before = frame(l);
    for (std::size_t i = 0; i < l.bytes; ++i) before[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const auto out1 = frame(l);
    const auto out2 = frame(l);
    const auto out3 = frame(l);
    std::memcpy(out1.get(), before.get(), l.bytes);
    std::memcpy(out2.get(), before.get(), l.bytes);
    for (std::size_t i = 0; i < l.bytes; ++i) out3[i] = static_cast<std::uint8_t>(~before[i]);

    render(l, out1.get(), a.get(), b.get(), progress, first);
    render(l, out2.get(), a.get(), b.get(), progress, second);
    // The first renderer once more over different output bytes: the rectangle must come
    // out the same, so every byte of it is written and nothing carries over between calls.
    render(l, out3.get(), a.get(), b.get(), progress, first);

    for (std::size_t i = 0; i < l.bytes; ++i) {
        if (out1[i] != out2[i]) fail("the renderers differ", l, progress, i);
        if (l.inside(i)) {
            if (out3[i] != out1[i]) fail("the rectangle depends on the output's earlier bytes", l, progress, i);
            const bool fourthByte = l.pixelBytes == tubeoff::kOpaquePixelBytes && (i % l.stride) % 4 == 3;
            if (fourthByte && out1[i] != tubeoff::kOpaqueByte) fail("a fourth byte is not opaque", l, progress, i);
        } else {
            if (out1[i] != before[i]) fail("a byte outside the rectangle changed", l, progress, i);
            if (out3[i] != static_cast<std::uint8_t>(~before[i])) {
                fail("a byte outside the rectangle changed", l, progress, i);
            }
        }
    }
    return 0;
}
