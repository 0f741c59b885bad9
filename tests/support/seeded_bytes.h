#pragma once
// Seeded test pictures: every build and platform sees the same bytes for the same seed.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tubeoff::testing {

// splitmix64: small, fast and fully specified, unlike rand().
class SeededBytes {
public:
    explicit SeededBytes(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint8_t nextByte() { return static_cast<std::uint8_t>(next() >> 56); }

    void fill(std::uint8_t* data, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i) data[i] = nextByte();
    }

private:
    std::uint64_t state_;
};

}  // namespace tubeoff::testing
