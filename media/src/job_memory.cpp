#include "job_memory.h"

#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "tubeoff/frame_layout.h"

namespace tubeoff::media {

namespace {

constexpr std::uint64_t kMostBytesPerPixel = 8;  // for a format FFmpeg cannot size

std::uint64_t pictureBytes(AVPixelFormat format, std::int32_t width, std::int32_t height)
{
    const int bytes = format == AV_PIX_FMT_NONE ? -1 : av_image_get_buffer_size(format, width, height, 1);
    if (bytes > 0) return static_cast<std::uint64_t>(bytes);
    return kMostBytesPerPixel * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

}  // namespace

MixMemory mixMemory(std::int32_t width, std::int32_t height, AVPixelFormat outputFormat,
                    const std::vector<ClipInfo>& clips)
{
    std::uint64_t decoded = 0;
    for (const ClipInfo& clip : clips) {
        decoded = std::max(decoded, pictureBytes(clip.video.pixelFormat, clip.video.width, clip.video.height));
    }
    const std::uint64_t host = static_cast<std::uint64_t>(rowStrideFor(width)) * static_cast<std::uint64_t>(height);
    constexpr std::uint64_t kHostFramesPerJob = 3;
    constexpr std::uint64_t kSources = 2;
    MixMemory memory;
    memory.fixed = kSources * decoded;
    memory.perJob = kHostFramesPerJob * host + pictureBytes(outputFormat, width, height) +
                    static_cast<std::uint64_t>(kFramesAheadPerJob) * kSources * decoded;
    return memory;
}

}  // namespace tubeoff::media
