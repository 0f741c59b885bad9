#pragma once
// How large a picture file may be before it is refused, checked on the header before
// any pixel memory is taken.
#include <cstdint>

namespace tubeoff::pictures {

// The largest width or height accepted by default; keeps frame sizes well inside 32-bit
// strides and the image libraries' limits.
inline constexpr std::int32_t kMaxPictureSide = 16384;

// Metadata a file may hold before and beside its pixels (EXIF, colour profiles, text):
// generous for real files, small next to the memory a run may use.
inline constexpr std::uint64_t kMetadataAllowance = std::uint64_t{64} << 20;

struct PictureLimits {
    std::int32_t maxSide = kMaxPictureSide;            // on either side, 1 to kMaxPictureSide
    std::uint64_t metadataBytes = kMetadataAllowance;  // beside the pixel data
};

}  // namespace tubeoff::pictures
