#include "collapse/picture_tone_integers.h"

#include <initializer_list>

namespace tubeoff {

PictureToneIntegers findPictureToneIntegers(ToneFamily family, const PictureToneTable& tones)
{
    PictureToneIntegers form{false, family, ByteMultiplier{false, 0, 0, 0}, 0};
    if (family == ToneFamily::Dimming) {
        // No byte lies above the threshold 255: the multiplier serves every byte.
        form.multiplier = findByteMultiplier(tones.byte, 255);
        form.exact = form.multiplier.exact;
        return form;
    }
    // (0 + offset) >> 1 is the tone of 0, which leaves two offsets to try.
    for (int offset : {2 * tones.byte[0], 2 * tones.byte[0] + 1}) {
        form.offset = static_cast<std::uint16_t>(offset);
        bool matches = true;
        for (int c = 0; c < 256 && matches; ++c) {
            matches = integerPictureByte(form, static_cast<std::uint8_t>(c)) == tones.byte[c];
        }
        if (matches) {
            form.exact = true;
            return form;
        }
    }
    return form;
}

std::uint8_t integerPictureByte(const PictureToneIntegers& form, std::uint8_t c)
{
    if (form.family == ToneFamily::Dimming) return multipliedByte(form.multiplier, c);
    const unsigned value = (c + unsigned{form.offset}) >> 1;
    return static_cast<std::uint8_t>(value > 255 ? 255 : value);  // saturating pack
}

}  // namespace tubeoff
