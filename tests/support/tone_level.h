#pragma once
// The amplitude of one tone in a stretch of sound: a single-bin Fourier sum over the
// samples from `from` to `to` seconds (clamped to the samples there are).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tubeoff::testing {

inline double toneLevel(const std::vector<float>& samples, int rate, double frequency, double from, double to)
{
    const auto first = static_cast<std::size_t>(std::max(0.0, from * rate));
    const auto last = std::min(samples.size(), static_cast<std::size_t>(std::max(0.0, to * rate)));
    double re = 0.0;
    double im = 0.0;
    for (std::size_t n = first; n < last; ++n) {
        const double phase = 2.0 * M_PI * frequency * static_cast<double>(n) / rate;
        re += samples[n] * std::cos(phase);
        im += samples[n] * std::sin(phase);
    }
    const double count = static_cast<double>(last > first ? last - first : 1);
    return 2.0 * std::sqrt(re * re + im * im) / count;
}

}  // namespace tubeoff::testing
