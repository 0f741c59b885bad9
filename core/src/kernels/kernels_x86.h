#pragma once
// The x86 forms of the processor kernels. Each gives the bytes of its plain twin
// (kernels_plain.h); which of them run is decided in kernel_choice.cpp.
#include <emmintrin.h>

#include "kernels/kernel_set.h"
#include "tubeoff/work_area.h"

namespace tubeoff {

// SSE2 (every processor the x86 builds target): two sample columns per instruction,
// sixteen bytes per multiply.
void sampleOffsetsSse2(double origin, double span, double last, std::int32_t first, std::int32_t count,
                       std::int32_t pixelBytes, std::int32_t* out);
void multiplyBytesSse2(const std::uint8_t* in, std::uint8_t* out, std::size_t count, const ByteMultiplier& m);
void multiplyOpaquePixelsSse2(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                              const ByteMultiplier& m);

// AVX: four sample columns per instruction.
void sampleOffsetsAvx(double origin, double span, double last, std::int32_t first, std::int32_t count,
                      std::int32_t pixelBytes, std::int32_t* out);

// AVX2: the pixel loops and the multiplier on four-byte pixels, eight pixels at a time.
void multiplyOpaquePixelsAvx2(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                              const ByteMultiplier& m);
void pictureRunAvx2(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                    std::int32_t rowBytes, std::int32_t pixelBytes, const RunTones& tones);
void scanRunAvx2(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                 const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                 std::int32_t rowBytes, std::int32_t pixelBytes, const RunTones& tones);

// AVX-512 (foundation, byte and word, double and quadword, shorter vectors, byte
// permutes): the pixel loops sixteen pixels at a time with table and two-byte integer
// tones, the byte multiplier 64 bytes at a time, sample columns eight at a time, and the
// scan-line tone's integer form found eight entries at a time.
void sampleOffsetsAvx512(double origin, double span, double last, std::int32_t first, std::int32_t count,
                         std::int32_t pixelBytes, std::int32_t* out);
void multiplyBytesAvx512(const std::uint8_t* in, std::uint8_t* out, std::size_t count, const ByteMultiplier& m);
void multiplyOpaquePixelsAvx512(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                                const ByteMultiplier& m);
void pictureRunAvx512(std::uint8_t* out, const std::uint8_t* row, const std::int32_t* offsets, std::int32_t count,
                      std::int32_t rowBytes, std::int32_t pixelBytes, const RunTones& tones);
void scanRunAvx512(std::uint8_t* out, const std::uint8_t* scanRow, const std::int32_t* scanOffsets,
                   const std::uint8_t* picRow, const std::int32_t* picOffsets, std::int32_t count,
                   std::int32_t rowBytes, std::int32_t pixelBytes, const RunTones& tones);
ScanToneIntegers findScanToneIntegersAvx512(ToneFamily family, const ToneFactors& f);

// Columns c of four lanes as byte offsets PixelBytes * c, PixelBytes 3 or 4.
template <std::int32_t PixelBytes>
inline __m128i timesPixelBytes(__m128i c)
{
    if constexpr (PixelBytes == 4) {
        return _mm_slli_epi32(c, 2);
    } else {
        static_assert(PixelBytes == 3, "pixels of three or four bytes");
        return _mm_add_epi32(c, _mm_add_epi32(c, c));
    }
}

// A four-byte pixel's opaque fourth byte as a 32-bit lane.
inline constexpr int kOpaqueLane = static_cast<int>(std::uint32_t{kOpaqueByte} << 24);

// Appends the sets this processor runs, narrowest first.
void addX86KernelSets(KernelSetList& list);

}  // namespace tubeoff
