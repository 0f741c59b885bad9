#pragma once
// The fast renderer's processor kernels as one set of forms, chosen once per process.
// Every entry of every set is filled: the plain C++ forms (kernels/kernels_plain.h) run
// on every processor, and each processor form beside them (kernels_x86.h) gives the
// bytes of its plain twin.
#include <cstddef>
#include <cstdint>

#include "collapse/byte_multiplier.h"
#include "collapse/picture_tone_integers.h"
#include "collapse/scan_tone_integers.h"
#include "collapse/shapes.h"
#include "collapse/tone.h"
#include "collapse/tone_tables.h"

namespace tubeoff {

// What the pixel runs tone with on one frame: the tone rules' factors; the picture tone's
// integer form where one reproduces its table; the frame's picture tones; for sets whose
// runs look their tones up (KernelSet::looksUpTones) the scan-line tone table, null for
// the other sets; and for sets whose scan-line runs take the two-byte integer form
// (KernelSet::takesScanIntegers) that form and the scan-line tones over no picture, null
// (and a form that is not exact) for the other sets.
struct RunTones {
    ToneFamily family;
    ToneFactors factors;
    PictureToneIntegers pictureIntegers;
    const PictureToneTable* pictureTable;
    const ScanToneTable* scanTable;
    ScanToneIntegers scanIntegers;
    const ScanAloneToneTable* scanAloneTable;
};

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
// Runs of output pixels that lie wholly in the same layers, the fast compositor's pixel
// loops. Sample positions arrive as byte offsets into a clip A row of rowBytes bytes, one
// per pixel; pixels are pixelBytes (3 or 4) apart, and a fourth byte is written kOpaqueByte.
// Picture layer alone: pixel i of out from row + offsets[i].
using PictureRunKernel = void (*)(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets,
                                  std::int32_t count, std::int32_t rowBytes, std::int32_t pixelBytes,
                                  const RunTones& tones);
// Scan-line layer: pixel i of out from scanRow + scanOffsets[i], over the picture sample
// picRow + picOffsets[i], or over no picture when picRow is null.
using ScanRunKernel = void (*)(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                               const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                               std::int32_t rowBytes, std::int32_t pixelBytes, const RunTones& tones);
// The scan-line tone's two-byte integer form for a frame (collapse/scan_tone_integers.h).
using ScanToneIntegersKernel = ScanToneIntegers (*)(ToneFamily family, const ToneFactors& f);

struct KernelSet {
    const char* name;
    SampleOffsetsKernel sampleOffsets;
    MultiplyBytesKernel multiplyBytes;
    MultiplyOpaquePixelsKernel multiplyOpaquePixels;
    PictureRunKernel pictureRun;
    ScanRunKernel scanRun;
    ScanToneIntegersKernel scanToneIntegers;
    bool looksUpTones;       // the pixel runs read RunTones' tables rather than evaluating the factors
    bool takesScanIntegers;  // the scan-line runs take RunTones' two-byte integer form and no-picture table
};

// The plain C++ forms; they run on every processor.
const KernelSet& plainKernels();

// Every set this processor runs, the plain one first and the chosen one last.
struct KernelSetList {
    static constexpr int kCapacity = 5;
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

// Every name a kernel set has on any processor, narrowest first: the order in which
// TUBEOFF_KERNELS caps them. Each processor's sets rise in this order; the plain set
// comes first everywhere.
inline constexpr const char* kKernelSetNames[] = {"plain", "sse2", "avx", "avx2", "avx512", "simd128"};

// Where name stands in kKernelSetNames, or -1 for a name of no set.
int kernelSetRank(const char* name);

// The widest set of `runnable` no wider than the set `cap` names, and whether `cap` names
// one at all; a cap that names none, or null, leaves the widest.
struct CappedKernels {
    const KernelSet* set;
    bool known;
};
CappedKernels cappedKernels(const KernelSetList& runnable, const char* cap);

// The set the fast renderer uses, decided on the first call: the widest this processor
// runs, capped by the environment variable TUBEOFF_KERNELS where it is set (a name that
// names no set is reported once on stderr and leaves the widest).
const KernelSet& chosenKernels();

}  // namespace tubeoff
