// The plug-in's ten entry points called directly, as a frei0r host calls them, on frames of
// exactly the host's size so that the sanitizers catch any byte read or written outside.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

extern "C" {
#include <frei0r.h>
}

#include "support/caller_float_mode.h"
#include "support/core_mix.h"
#include "support/seeded_bytes.h"
#include "tubeoff/version.h"

namespace tubeoff::testing {
namespace {

// RGBA test frames, alpha bytes included, from the seeded generator.
Picture seededRgba(std::int32_t width, std::int32_t height, std::uint64_t seed)
{
    Picture picture{width, height, 4,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)};
    SeededBytes(seed).fill(picture.bytes.data(), picture.bytes.size());
    return picture;
}

std::uint32_t* frameOf(Picture& picture)
{
    return reinterpret_cast<std::uint32_t*>(picture.bytes.data());
}

// Index of the first byte that differs, or -1 when both hold the same bytes.
long firstDifference(const Picture& a, const Picture& b)
{
    if (a.bytes.size() != b.bytes.size()) return 0;
    for (std::size_t i = 0; i < a.bytes.size(); ++i) {
        if (a.bytes[i] != b.bytes[i]) return static_cast<long>(i);
    }
    return -1;
}

// One instance of the plug-in with its two inputs and an output frame of garbage.
struct Mixer {
    Mixer(std::int32_t width, std::int32_t height, std::uint64_t seed)
        : instance(f0r_construct(static_cast<unsigned>(width), static_cast<unsigned>(height))),
          clipA(seededRgba(width, height, seed)), clipB(seededRgba(width, height, seed + 1)),
          output(seededRgba(width, height, seed + 2))
    {
    }
    ~Mixer() { f0r_destruct(instance); }
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    const Picture& render(double progress)
    {
        f0r_set_param_value(instance, &progress, 0);
        f0r_update2(instance, 0.0, frameOf(clipA), frameOf(clipB), nullptr, frameOf(output));
        return output;
    }

    f0r_instance_t instance;
    Picture clipA;
    Picture clipB;
    Picture output;
};

struct Size {
    std::int32_t width;
    std::int32_t height;
};

// One pixel, single rows and columns, odd widths whose 24-bit rows need padding, and a
// frame of the size frei0r hosts usually pass.
const Size kSizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {5, 7}, {33, 17}, {64, 48}};

TEST(Frei0rPlugin, DescribesAMixerOfRgbaFramesWithProgressAndSwapParameters)
{
    EXPECT_EQ(f0r_init(), 1);
    EXPECT_EQ(f0r_init(), 1);  // a host may load the plug-in more than once

    f0r_plugin_info_t info{};
    f0r_get_plugin_info(&info);
    ASSERT_NE(info.name, nullptr);
    ASSERT_NE(info.author, nullptr);
    ASSERT_NE(info.explanation, nullptr);
    EXPECT_GT(std::strlen(info.name), 0u);
    EXPECT_GT(std::strlen(info.explanation), 0u);
    EXPECT_STREQ(info.author, "tubeoff developers");
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_MIXER2);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    EXPECT_EQ(info.major_version, TUBEOFF_VERSION_MAJOR);
    EXPECT_EQ(info.minor_version, TUBEOFF_VERSION_MINOR);
    EXPECT_EQ(info.num_params, 2);

    f0r_param_info_t param{};
    f0r_get_param_info(&param, 0);
    EXPECT_STREQ(param.name, "progress");
    EXPECT_EQ(param.type, F0R_PARAM_DOUBLE);
    ASSERT_NE(param.explanation, nullptr);

    f0r_param_info_t swap{};
    f0r_get_param_info(&swap, 1);
    EXPECT_STREQ(swap.name, "swap");
    EXPECT_EQ(swap.type, F0R_PARAM_BOOL);
    ASSERT_NE(swap.explanation, nullptr);

    f0r_deinit();
}

TEST(Frei0rPlugin, IgnoresUnknownParameterIndexesAndNullRecords)
{
    const char* const untouched = "untouched";
    for (int index : {-1, 2, 3, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        f0r_param_info_t param{untouched, -7, untouched};
        f0r_get_param_info(&param, index);
        EXPECT_EQ(param.name, untouched);
        EXPECT_EQ(param.type, -7);
        EXPECT_EQ(param.explanation, untouched);
    }
    f0r_get_param_info(nullptr, 0);
    f0r_get_plugin_info(nullptr);
}

TEST(Frei0rPlugin, RefusesSizesItCannotLayOut)
{
    const struct {
        unsigned width;
        unsigned height;
    } refused[] = {
        {0, 0}, {0, 48}, {64, 0},
        {UINT_MAX, 1},    // the 24-bit row would not fit a 32-bit stride
        {715827882u, 1},  // the first width whose 3 * width + 3 bytes exceed 2^31 - 1
        {1, UINT_MAX},    // more rows than a 32-bit height
        {1, 2147483648u},
    };
    for (const auto& size : refused) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        f0r_instance_t instance = f0r_construct(size.width, size.height);
        EXPECT_EQ(instance, nullptr);
        f0r_destruct(instance);
    }
    // Sizes frei0r does not allow but hosts pass anyway still make an instance.
    for (const auto& size : kSizes) {
        f0r_instance_t instance = f0r_construct(static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
        EXPECT_NE(instance, nullptr) << size.width << " x " << size.height;
        f0r_destruct(instance);
    }
}

TEST(Frei0rPlugin, MatchesTheCoreAtEveryPositionAndSize)
{
    std::vector<double> positions;
    for (int k = 0; k <= 24; ++k) positions.push_back(k / 24.0);  // what a 25-frame mix passes
    const float boundaries[] = {0.15125f, 0.1925f, 0.23375f, 0.275f, 0.725f};
    for (float b : boundaries) {
        positions.push_back(std::nextafter(b, 0.0f));
        positions.push_back(b);
        positions.push_back(std::nextafter(b, 1.0f));
    }
    // Doubles that the float rounding moves: 0.275 itself rounds up into the dark segment,
    // the double below 1 rounds to 1 and the smallest positive doubles to 0.
    const double rounded[] = {0.17, 0.275, 0.725, std::nextafter(1.0, 0.0), 1e-300,
                              std::numeric_limits<double>::denorm_min(), 0.5, 0.8, 0.9};
    positions.insert(positions.end(), std::begin(rounded), std::end(rounded));

    std::uint64_t seed = 100;
    for (const Size& size : kSizes) {
        Mixer mixer(size.width, size.height, seed += 3);
        ASSERT_NE(mixer.instance, nullptr);
        const Picture clipA = mixer.clipA;
        const Picture clipB = mixer.clipB;
        for (double p : positions) {
            SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height << ", progress " << p);
            const Picture expected = coreMix(clipA, clipB, static_cast<float>(p));
            EXPECT_EQ(firstDifference(mixer.render(p), expected), -1);
            EXPECT_EQ(firstDifference(mixer.clipA, clipA), -1);
            EXPECT_EQ(firstDifference(mixer.clipB, clipB), -1);
        }
    }
}

// A host's thread may round toward zero, upward or downward, or flush subnormals to zero,
// when it calls the mixer: every frame is the one the default mode gives, the position's
// narrowing to a float included, and the host finds its mode as it left it.
TEST(Frei0rPlugin, GivesTheSameFramesWhateverFloatModeTheHostsThreadHas)
{
    std::vector<double> positions;
    for (int k = 0; k <= 48; ++k) positions.push_back(k / 48.0);
    // Doubles between two floats, which a directed rounding narrows to the other one.
    const double between[] = {0.17, 0.2, 0.275, 0.725, 0.8, std::nextafter(1.0, 0.0), 1e-300};
    positions.insert(positions.end(), std::begin(between), std::end(between));

    Mixer mixer(97, 61, 0x5EED);
    ASSERT_NE(mixer.instance, nullptr);
    for (const CallerFloatMode& mode : callerFloatModes()) {
        int differing = 0;
        int notHandedBack = 0;
        for (double p : positions) {
            const Picture expected = mixer.render(p);
            Picture got{};
            bool taken = true;
            const ControlAround control = underCallerMode(mode, [&] { got = mixer.render(p); }, &taken);
            if (!taken) GTEST_SKIP() << "this platform has no " << mode.name << " rounding";
            if (firstDifference(got, expected) != -1) ++differing;
            if (control.left != control.set) ++notHandedBack;
        }
        EXPECT_EQ(differing, 0) << mode.name << ": " << differing << " of " << positions.size() << " frames differ";
        EXPECT_EQ(notHandedBack, 0) << mode.name << ": " << notHandedBack << " calls left the host another mode";
    }
}

// The three frames side by side in one block, each between guard bands of seeded bytes a
// row and more wide: at positions in every segment the plug-in writes the output frame
// and nothing else, and reads no byte it changes. (The sanitizer build also runs
// MatchesTheCoreAtEveryPositionAndSize, where each frame is a block of exactly its size.)
TEST(Frei0rPlugin, WritesOnlyTheOutputFrame)
{
    const double positions[] = {0.0, 0.05, 0.16, 0.2, 0.25, 0.27, 0.5, 0.8, 1.0};
    for (const Size& size : kSizes) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        const std::size_t frameBytes =
            static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4;
        const std::size_t guardBytes = static_cast<std::size_t>(size.width) * 4 + 64;
        std::vector<std::uint32_t> block((3 * frameBytes + 4 * guardBytes) / 4);
        auto* bytes = reinterpret_cast<std::uint8_t*>(block.data());
        SeededBytes(600).fill(bytes, block.size() * 4);
        const std::vector<std::uint32_t> before = block;
        const auto frameAt = [&](int i) {
            const std::size_t at = guardBytes + static_cast<std::size_t>(i) * (frameBytes + guardBytes);
            return reinterpret_cast<std::uint32_t*>(bytes + at);
        };
        std::uint32_t* clipA = frameAt(0);
        std::uint32_t* clipB = frameAt(1);
        std::uint32_t* output = frameAt(2);
        const auto* outputBegin = reinterpret_cast<const std::uint8_t*>(output);

        f0r_instance_t instance =
            f0r_construct(static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
        ASSERT_NE(instance, nullptr);
        for (double p : positions) {
            SCOPED_TRACE(p);
            f0r_set_param_value(instance, &p, 0);
            f0r_update2(instance, 0.0, clipA, clipB, nullptr, output);
            for (std::size_t i = 0; i < block.size() * 4; ++i) {
                const bool inOutput = bytes + i >= outputBegin && bytes + i < outputBegin + frameBytes;
                if (inOutput) continue;
                ASSERT_EQ(bytes[i], reinterpret_cast<const std::uint8_t*>(before.data())[i]) << "byte " << i;
            }
        }
        f0r_destruct(instance);
    }
}

TEST(Frei0rPlugin, ShowsTheNearerClipForPositionsOutsideTheTransition)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double max = std::numeric_limits<double>::max();
    const struct {
        double progress;
        bool showsClipB;
    } cases[] = {
        {-inf, false}, {-max, false}, {-1.0, false}, {-1e-300, false}, {-0.0, false},
        {std::numeric_limits<double>::quiet_NaN(), false}, {-std::numeric_limits<double>::quiet_NaN(), false},
        {std::nextafter(1.0, 2.0), true}, {2.0, true}, {1e300, true}, {max, true}, {inf, true},
    };
    for (const Size& size : kSizes) {
        Mixer mixer(size.width, size.height, 200);
        ASSERT_NE(mixer.instance, nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height << ", progress " << c.progress);
            const Picture expected = opaque(c.showsClipB ? mixer.clipB : mixer.clipA);
            EXPECT_EQ(firstDifference(mixer.render(c.progress), expected), -1);
        }
    }
}

TEST(Frei0rPlugin, EachFrameDependsOnlyOnItsInputsAndPosition)
{
    // Positions in every segment, rendered out of order, some twice, with other inputs in
    // between: each result must equal that of a fresh instance.
    const double order[] = {0.1, 0.8, 0.5, 0.17, 0.1, 0.2, 0.9, 0.25, 0.0, 1.0, 0.8, 0.17};
    const Size size{33, 17};
    Mixer reused(size.width, size.height, 300);
    Picture otherA = seededRgba(size.width, size.height, 310);
    Picture otherB = seededRgba(size.width, size.height, 311);
    Picture otherOut = seededRgba(size.width, size.height, 312);
    for (double p : order) {
        SCOPED_TRACE(p);
        Mixer fresh(size.width, size.height, 300);
        const Picture expected = fresh.render(p);
        EXPECT_EQ(firstDifference(reused.render(p), expected), -1);
        double between = 1.0 - p;
        f0r_set_param_value(reused.instance, &between, 0);
        f0r_update2(reused.instance, 1.0, frameOf(otherA), frameOf(otherB), frameOf(otherA), frameOf(otherOut));
    }
}

TEST(Frei0rPlugin, KeepsTheProgressAsSetAndIgnoresBadParameterCalls)
{
    Mixer mixer(8, 8, 400);
    ASSERT_NE(mixer.instance, nullptr);
    double value = -1.0;
    f0r_get_param_value(mixer.instance, &value, 0);
    EXPECT_EQ(value, 0.0);  // a new instance starts at clip A

    for (double set : {0.3, -2.5, 7.0, std::numeric_limits<double>::infinity()}) {
        f0r_set_param_value(mixer.instance, &set, 0);
        f0r_get_param_value(mixer.instance, &value, 0);
        EXPECT_EQ(value, set);
    }

    double kept = 0.42;
    f0r_set_param_value(mixer.instance, &kept, 0);
    double other = 0.9;
    for (int index : {-1, 2, INT_MIN, INT_MAX}) {
        f0r_set_param_value(mixer.instance, &other, index);
        double untouched = 123.0;
        f0r_get_param_value(mixer.instance, &untouched, index);
        EXPECT_EQ(untouched, 123.0) << index;
    }
    f0r_set_param_value(mixer.instance, nullptr, 0);
    f0r_get_param_value(mixer.instance, nullptr, 0);
    f0r_set_param_value(nullptr, &other, 0);
    double untouched = 123.0;
    f0r_get_param_value(nullptr, &untouched, 0);
    EXPECT_EQ(untouched, 123.0);
    f0r_get_param_value(mixer.instance, &value, 0);
    EXPECT_EQ(value, kept);
}

// frei0r's booleans: [0, 0.5[ false, [0.5, 1] true; what the host reads back is 0 or 1.
TEST(Frei0rPlugin, ReadsSwapAsAFrei0rBoolean)
{
    Mixer mixer(8, 8, 450);
    ASSERT_NE(mixer.instance, nullptr);
    double value = -1.0;
    f0r_get_param_value(mixer.instance, &value, 1);
    EXPECT_EQ(value, 0.0);  // a new instance is not swapped

    const struct {
        double set;
        double readBack;
    } cases[] = {
        {1.0, 1.0}, {0.0, 0.0}, {0.5, 1.0}, {std::nextafter(0.5, 0.0), 0.0}, {0.75, 1.0}, {0.3, 0.0},
        {-1.0, 0.0}, {7.0, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0},
    };
    double progress = 0.42;
    f0r_set_param_value(mixer.instance, &progress, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        double set = c.set;
        f0r_set_param_value(mixer.instance, &set, 1);
        f0r_get_param_value(mixer.instance, &value, 1);
        EXPECT_EQ(value, c.readBack);
        f0r_get_param_value(mixer.instance, &value, 0);
        EXPECT_EQ(value, progress);  // the two parameters are kept apart
    }
}

// Swapped, the second input switches off and the first comes up: the core's frame with
// the clips exchanged, at every segment and at the ends.
TEST(Frei0rPlugin, SwapExchangesWhichInputSwitchesOff)
{
    const double positions[] = {0.0, 0.1, 0.17, 0.2, 0.25, 0.27, 0.5, 0.8, 1.0};
    for (const Size& size : {Size{33, 17}, Size{5, 7}}) {
        Mixer mixer(size.width, size.height, 600);
        ASSERT_NE(mixer.instance, nullptr);
        for (double p : positions) {
            SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height << ", progress " << p);
            const float hostP = static_cast<float>(p);
            double on = 1.0;
            double off = 0.0;
            f0r_set_param_value(mixer.instance, &on, 1);
            EXPECT_EQ(firstDifference(mixer.render(p), coreMix(mixer.clipB, mixer.clipA, hostP)), -1);
            f0r_set_param_value(mixer.instance, &off, 1);
            EXPECT_EQ(firstDifference(mixer.render(p), coreMix(mixer.clipA, mixer.clipB, hostP)), -1);
        }
    }
}

// A host may hand its output frame in as one of the inputs: the frame then holds what
// separate frames would give, in every segment, swapped or not, also on later calls that
// reuse the instance's copy.
TEST(Frei0rPlugin, RendersInPlaceWhenTheOutputIsAnInput)
{
    struct Case {
        const char* name;
        bool firstIsOutput;
        bool secondIsOutput;
    };
    const Case cases[] = {{"output is the first input", true, false},
                          {"output is the second input", false, true},
                          {"output is both inputs", true, true}};
    const double positions[] = {0.0, 0.1, 0.17, 0.2, 0.25, 0.27, 0.5, 0.8, 1.0, 0.17};
    for (const Size& size : {Size{33, 17}, Size{5, 7}}) {
        Mixer mixer(size.width, size.height, 700);
        ASSERT_NE(mixer.instance, nullptr);
        for (double swap : {0.0, 1.0}) {
            f0r_set_param_value(mixer.instance, &swap, 1);
            for (const Case& c : cases) {
                // The output starts as the input it stands for; standing for both, it is clip A.
                const Picture& first = mixer.clipA;
                const Picture& second = c.firstIsOutput && c.secondIsOutput ? mixer.clipA : mixer.clipB;
                for (double p : positions) {
                    SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height << ", swap " << swap
                                                      << ", " << c.name << ", progress " << p);
                    const float hostP = static_cast<float>(p);
                    const Picture expected = swap == 0.0 ? coreMix(first, second, hostP) : coreMix(second, first, hostP);
                    Picture frame = c.firstIsOutput ? first : second;
                    Picture firstInput = first;
                    Picture secondInput = second;
                    std::uint32_t* in1 = c.firstIsOutput ? frameOf(frame) : frameOf(firstInput);
                    std::uint32_t* in2 = c.secondIsOutput ? frameOf(frame) : frameOf(secondInput);
                    f0r_set_param_value(mixer.instance, &p, 0);
                    f0r_update2(mixer.instance, 0.0, in1, in2, nullptr, frameOf(frame));
                    EXPECT_EQ(firstDifference(frame, expected), -1);
                }
            }
        }
    }
}

TEST(Frei0rPlugin, CallsAMixerCannotServeLeaveEveryFrameUntouched)
{
    Mixer mixer(5, 7, 500);
    ASSERT_NE(mixer.instance, nullptr);
    double progress = 0.1;
    f0r_set_param_value(mixer.instance, &progress, 0);
    const Picture before = mixer.output;
    const Picture clipA = mixer.clipA;
    const Picture clipB = mixer.clipB;
    const std::uint32_t* a = frameOf(mixer.clipA);
    const std::uint32_t* b = frameOf(mixer.clipB);
    std::uint32_t* out = frameOf(mixer.output);

    const struct {
        const char* call;
        f0r_instance_t instance;
        const std::uint32_t* in1;
        const std::uint32_t* in2;
        std::uint32_t* out;
    } cases[] = {
        {"no instance", nullptr, a, b, out},
        {"no clip A", mixer.instance, nullptr, b, out},
        {"no clip B", mixer.instance, a, nullptr, out},
        {"no output", mixer.instance, a, b, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        f0r_update2(c.instance, 0.0, c.in1, c.in2, nullptr, c.out);
        EXPECT_EQ(firstDifference(mixer.output, before), -1);
    }
    // The one-input update of a filter: a mixer has nothing to mix.
    f0r_update(mixer.instance, 0.0, a, out);
    f0r_update(mixer.instance, 0.0, nullptr, nullptr);
    f0r_update(nullptr, 0.0, a, out);
    EXPECT_EQ(firstDifference(mixer.output, before), -1);
    EXPECT_EQ(firstDifference(mixer.clipA, clipA), -1);
    EXPECT_EQ(firstDifference(mixer.clipB, clipB), -1);
    f0r_destruct(nullptr);
}

}  // namespace
}  // namespace tubeoff::testing
