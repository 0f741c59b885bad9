// What a VP9 packet holds, read from its frame headers and superframe index.
#include <gtest/gtest.h>

#include "vp9_frames.h"

namespace tubeoff::media {
namespace {

// First header bytes: frame marker 2, profile, show_existing_frame, frame_type, show_frame.
constexpr std::uint8_t kShownKey = 0x82;       // profile 0, key frame, shown
constexpr std::uint8_t kHiddenInter = 0x84;    // profile 0, inter frame, not shown
constexpr std::uint8_t kShownInter = 0x86;     // profile 0, inter frame, shown
constexpr std::uint8_t kShowExisting = 0x88;   // profile 0, shows a frame decoded before
constexpr std::uint8_t kProfile3Key = 0xb1;    // profile 3 (one reserved bit more), key frame, shown
constexpr std::uint8_t kTwoFrameIndex = 0xc1;  // superframe marker: 2 frames, sizes of 1 byte

struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<Vp9Packet> read;
};

TEST(Vp9Frames, APacketTellsWhetherItStartsWithAKeyFrameAndHowManyFramesItShows)
{
    const Case cases[] = {
        {"a key frame", {kShownKey, 0x49, 0x83}, Vp9Packet{true, 1}},
        {"an inter frame", {kShownInter, 0x00}, Vp9Packet{false, 1}},
        {"a hidden frame alone", {kHiddenInter, 0x00}, Vp9Packet{false, 0}},
        {"a frame shown again", {kShowExisting}, Vp9Packet{false, 1}},
        {"a profile 3 key frame", {kProfile3Key, 0x00}, Vp9Packet{true, 1}},
        {"a superframe: hidden alt-ref, then the shown frame",
         {kHiddenInter, 0x00, 0x00, kShownInter, 0x00, kTwoFrameIndex, 3, 2, kTwoFrameIndex},
         Vp9Packet{false, 1}},
        {"a superframe starting with a key frame",
         {kShownKey, 0x00, kShownInter, 0x00, kTwoFrameIndex, 2, 2, kTwoFrameIndex},
         Vp9Packet{true, 2}},
        {"a superframe whose sizes run past its end", {kShownKey, 0x00, kTwoFrameIndex, 9, 2, kTwoFrameIndex}, std::nullopt},
        {"not a frame marker", {0x00, 0x00}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Vp9Packet> read = readVp9Packet(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(read.has_value(), c.read.has_value());
        if (!read) continue;
        EXPECT_EQ(read->startsWithKey, c.read->startsWithKey);
        EXPECT_EQ(read->shown, c.read->shown);
    }
}

}  // namespace
}  // namespace tubeoff::media
