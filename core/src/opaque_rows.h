#pragma once
// Rows of four-byte pixels whose fourth byte is opaque: the end copy and the black fill
// of frames with four bytes a pixel. Plain loops over whole pixels that the compiler turns
// into vector code (the file is built for it); the fill uses the C library's where it can.
#include <cstddef>
#include <cstdint>

namespace tubeoff {

// Pixel i of out gets the three colour bytes of pixel i of in and kOpaqueByte.
void copyOpaqueRow(std::uint8_t* out, const std::uint8_t* in, std::size_t pixels);

// Every pixel of out becomes black with kOpaqueByte.
void fillOpaqueBlackRow(std::uint8_t* out, std::size_t pixels);

}  // namespace tubeoff
