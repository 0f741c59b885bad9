#pragma once
// The fast renderer's processor kernels as one set of forms, chosen once per process.
// Every form of a kernel gives the bytes of its plain C++ form (kernels/plain_kernels.cpp);
// the processor-specific forms live in x86/. A null pixel-run kernel means the pixel
// loops take the plain table form (collapse/pixel_runs.h).
#include <cstddef>
#include <cstdint>

#include "collapse/byte_multiplier.h"
#include "collapse/picture_tone_integers.h"
#include "collapse/shapes.h"
#include "collapse/tone.h"

namespace tubeoff {

// out[i] = pixelBytes * trunc((x - origin) / span * last) for x = first + i, pixelBytes 3 or 4
// (collapse/sample_columns.h).
using SampleOffsetsKernel = void (*)(double origin, double span, double last, std::int32_t first,
                                     std::int32_t count, std::int32_t pixelBytes, std::int32_t* out);
// out[i] = multipliedByte(m, in[i]) for i < count (collapse/byte_multiplier.h).
using MultiplyBytesKernel = void (*)(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                                     const ByteMultiplier& m);
// The same on four-byte pixels: bytes 0..2 of each of the pixels mapped, byte 3 kOpaqueByte.
using MultiplyOpaquePixelsKernel = void (*)(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                                            const ByteMultiplier& m);
// The pixel loops evaluated from the tone factors (collapse/pixel_runs.h), on pixels of
// pixelBytes (3 or 4) bytes in rows of rowBytes bytes.
using PictureRunKernel = void (*)(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets,
                                  std::int32_t count, std::int32_t rowBytes, std::int32_t pixelBytes,
                                  ToneFamily family, const ToneFactors& factors,
                                  const PictureToneIntegers& integers);
using ScanRunKernel = void (*)(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                               const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                               std::int32_t rowBytes, std::int32_t pixelBytes, ToneFamily family,
                               const ToneFactors& factors);

struct KernelSet {
    const char* name;
    SampleOffsetsKernel sampleOffsets;
    MultiplyBytesKernel multiplyBytes;
    MultiplyOpaquePixelsKernel multiplyOpaquePixels;
    PictureRunKernel pictureRun;  // null: table form
    ScanRunKernel scanRun;        // null: table form
};

// The plain C++ forms; they run on every processor.
const KernelSet& plainKernels();

// Every set this processor runs, the plain one first and the chosen one last.
struct KernelSetList {
    static constexpr int kCapacity = 4;
    const KernelSet* sets[kCapacity];
    int count;

    void add(const KernelSet& set)
    {
        if (count < kCapacity) sets[count++] = &set;
    }
    const KernelSet* const* begin() const { return sets; }
    const KernelSet* const* end() const { return sets + count; }
};
KernelSetList runnableKernelSets();

// The widest set this processor runs, decided on the first call.
const KernelSet& chosenKernels();

}  // namespace tubeoff
