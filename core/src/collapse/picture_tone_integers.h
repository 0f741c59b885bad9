#pragma once
// The picture tone as integer arithmetic on bytes, for the vector pixel loops, where it
// gives the tone table's 256 bytes exactly (checked once per frame): the dimming
// family's c * keep as a byte multiplier, (c * m) >> 20; the whitening family's
// addClamp(c * 0.5, lift) as min((c + offset) >> 1, 255). Where no such form matches,
// the loops evaluate the tone in doubles instead.
#include <cstdint>

#include "collapse/byte_multiplier.h"
#include "collapse/shapes.h"
#include "collapse/tone_tables.h"

namespace tubeoff {

struct PictureToneIntegers {
    bool exact;                 // the form below gives every byte of the table
    ToneFamily family;
    ByteMultiplier multiplier;  // dimming
    std::uint16_t offset;       // whitening
};

PictureToneIntegers findPictureToneIntegers(ToneFamily family, const PictureToneTable& tones);

// The byte the integer form gives for c, written out one operation at a time.
std::uint8_t integerPictureByte(const PictureToneIntegers& form, std::uint8_t c);

}  // namespace tubeoff
