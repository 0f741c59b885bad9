// What the plug-in allocates, counted by replacing the program's allocation functions: an
// instance holds no frames, and rendering a frame allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

extern "C" {
#include <frei0r.h>
}

namespace {
std::atomic<std::size_t> gAllocations{0};
std::atomic<std::size_t> gBytes{0};

void* counted(std::size_t size)
{
    ++gAllocations;
    gBytes += size;
    return std::malloc(size > 0 ? size : 1);
}
}  // namespace

void* operator new(std::size_t size)
{
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return counted(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return counted(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace tubeoff::testing {
namespace {

TEST(Frei0rPlugin, HoldsNoFramesAndAllocatesNothingPerFrame)
{
    constexpr unsigned kWidth = 640;
    constexpr unsigned kHeight = 480;
    const std::size_t pixels = std::size_t{kWidth} * kHeight;
    std::vector<std::uint32_t> clipA(pixels, 0xFF336699u);
    std::vector<std::uint32_t> clipB(pixels, 0xFF996633u);
    std::vector<std::uint32_t> output(pixels, 0);
    // Positions in every segment.
    const double positions[] = {0.0, 0.05, 0.16, 0.2, 0.25, 0.27, 0.5, 0.8, 1.0};

    const std::size_t bytesBefore = gBytes;
    f0r_instance_t instance = f0r_construct(kWidth, kHeight);
    const std::size_t instanceBytes = gBytes - bytesBefore;
    ASSERT_NE(instance, nullptr);

    const std::size_t allocationsBefore = gAllocations;
    for (double p : positions) {
        f0r_set_param_value(instance, &p, 0);
        f0r_update2(instance, 0.0, clipA.data(), clipB.data(), nullptr, output.data());
    }
    const std::size_t renderAllocations = gAllocations - allocationsBefore;
    f0r_destruct(instance);

    // A 24-bit frame of this size alone would be 921600 bytes.
    EXPECT_LT(instanceBytes, std::size_t{1024});
    EXPECT_EQ(renderAllocations, 0u);
    EXPECT_EQ(output[0], 0xFF996633u);  // the last position shows clip B
}

}  // namespace
}  // namespace tubeoff::testing
