/*
 * Estimates the bytes a mix's frames hold, as a fixed part and a part for each job, so that a
 * caller can weigh a job count against a budget. Both parts rest on the largest decoded picture
 * among the clips, whichever of them is open. The spare frames in the fixed part are the ones
 * framesInFlight adds to the jobs.
 */
#include "job_memory.h"

#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "tubeoff/frame_layout.h"

namespace tubeoff::media {

namespace {

constexpr std::uint64_t kMostBytesPerPixel = 8;  // for a format FFmpeg cannot size
constexpr std::int32_t kSpareFramesInFlight = 2;
// A decoder's threads when it counts them itself: one per processor and one more, at most 16.
constexpr std::uint64_t kMostOwnDecoderThreads = 16;
constexpr std::uint64_t kFramesPerDecoderThread = 2;  // measured: about two decoded frames each

std::uint64_t pictureBytes(AVPixelFormat format, std::int32_t width, std::int32_t height)
{
    const int bytes = format == AV_PIX_FMT_NONE ? -1 : av_image_get_buffer_size(format, width, height, 1);
    if (bytes > 0) return static_cast<std::uint64_t>(bytes);
    // Reached for no format and for FFmpeg's negative error; widened before multiplying, so 32
    // bits cannot overflow.
    return kMostBytesPerPixel * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

}  // namespace

std::size_t framesInFlight(std::int32_t jobs)
{
    return static_cast<std::size_t>(jobs > 0 ? jobs : 1) + static_cast<std::size_t>(kSpareFramesInFlight);
}

MixMemory mixMemory(std::int32_t width, std::int32_t height, AVPixelFormat outputFormat,
                    const std::vector<ClipInfo>& clips, std::int32_t decoderThreads)
{
    std::uint64_t decoded = 0;
    for (const ClipInfo& clip : clips) {
        decoded = std::max(decoded, pictureBytes(clip.video.pixelFormat, clip.video.width, clip.video.height));
    }
    const std::uint64_t host = static_cast<std::uint64_t>(rowStrideFor(width)) * static_cast<std::uint64_t>(height);
    constexpr std::uint64_t kHostFramesPerJob = 3;
    constexpr std::uint64_t kSources = 2;
    constexpr std::uint64_t kCurrentAndNext = 2;
    const std::uint64_t threads = decoderThreads > 0 ? static_cast<std::uint64_t>(decoderThreads) : kMostOwnDecoderThreads;
    MixMemory memory;
    // With 3 decoder threads: 2 * (2 + 2 * 3) = 16 decoded pictures, and 2 * 2 = 4 more for the
    // spare frames.
    memory.fixed = kSources * (kCurrentAndNext + kFramesPerDecoderThread * threads) * decoded +
                   static_cast<std::uint64_t>(kSpareFramesInFlight) * kSources * decoded;
    memory.perJob = kHostFramesPerJob * host + pictureBytes(outputFormat, width, height) + kSources * decoded;
    return memory;
}

}  // namespace tubeoff::media
