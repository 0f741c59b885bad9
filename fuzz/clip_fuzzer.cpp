// Opens one clip from fuzz input through the path tubeoff mix takes for a file: the
// container and its streams, the video's length (reading the packets where the header
// does not tell), then the first video frames on a 25 fps grid and the first sound. The
// bytes come from memory through an AVIOContext of our own. Every input must end in
// frames or a MediaError naming the clip; anything else (a fault the sanitizers see,
// another exception) aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio_source.h"
#include "clip_input.h"
#include "clip_probe.h"
#include "video_source.h"

namespace {

using namespace tubeoff::media;

constexpr const char* kName = "input";
constexpr int kBufferBytes = 4096;
constexpr std::int64_t kGridFrames = 4;
constexpr AVRational kGrid{25, 1};
constexpr int kSoundSamples = 2048;
constexpr std::int64_t kMostDecodedPixels = std::int64_t{1} << 22;

struct Memory {
    const std::uint8_t* data;
    std::int64_t size;
    std::int64_t at = 0;
};

int readMemory(void* opaque, std::uint8_t* into, int wanted)
{
    Memory& memory = *static_cast<Memory*>(opaque);
    const std::int64_t left = memory.size - memory.at;
    if (left <= 0) return AVERROR_EOF;
    const int count = static_cast<int>(left < wanted ? left : wanted);
    std::memcpy(into, memory.data + memory.at, static_cast<std::size_t>(count));
    memory.at += count;
    return count;
}

std::int64_t seekMemory(void* opaque, std::int64_t offset, int whence)
{
    Memory& memory = *static_cast<Memory*>(opaque);
    if (whence & AVSEEK_SIZE) return memory.size;
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = memory.at; break;
    case SEEK_END: base = memory.size; break;
    default: return AVERROR(EINVAL);
    }
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0 || base + offset > memory.size) {
        return AVERROR(EINVAL);
    }
    memory.at = base + offset;
    return memory.at;
}

// The input's bytes from the start, as a seekable stream of their own.
class MemoryStream {
public:
    MemoryStream(const std::uint8_t* data, std::size_t size) : memory_{data, static_cast<std::int64_t>(size)}
    {
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferBytes));
        if (!buffer) throw std::bad_alloc();
        io_ = avio_alloc_context(buffer, kBufferBytes, 0, &memory_, readMemory, nullptr, seekMemory);
        if (!io_) {
            av_free(buffer);
            throw std::bad_alloc();
        }
    }
    ~MemoryStream()
    {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    AVIOContext* io() { return io_; }

private:
    Memory memory_;
    AVIOContext* io_ = nullptr;
};

ClipInfo probeMemory(const std::uint8_t* data, std::size_t size)
{
    MemoryStream stream(data, size);
    InputPtr input = openClipStream(stream.io(), kName);
    return probeInput(*input, kName);
}

void readClip(const std::uint8_t* data, std::size_t size)
{
    const ClipInfo info = probeMemory(data, size);
    // Headers of any size are checked; pixels are decoded for frames of a few megapixels,
    // so the fuzzer stays inside its memory limit.
    if (static_cast<std::int64_t>(info.video.width) * info.video.height > kMostDecodedPixels) return;
    {
        MemoryStream stream(data, size);
        const AVRational rate = info.video.frameRate.num > 0 ? info.video.frameRate : kGrid;
        VideoSource video(openClipStream(stream.io(), kName), kName, info.startSeconds, info.duration,
                          av_q2d(av_inv_q(rate)), kDecodersOwnCount);
        for (std::int64_t i = 0; i < kGridFrames && i * av_q2d(av_inv_q(kGrid)) < info.duration + 1.0; ++i) {
            const AVFrame& frame = video.frameAt(i, kGrid);
            if (frame.width <= 0 || frame.height <= 0 || !frame.data[0]) {
                std::fprintf(stderr, "decoded a frame of %dx%d without pixels\n", frame.width, frame.height);
                std::abort();
            }
        }
    }
    if (!info.sound) return;
    MemoryStream stream(data, size);
    const ClipSound& sound = *info.sound;
    AudioSource audio(openClipStream(stream.io(), kName), kName, info.startSeconds, sound.sampleRate, sound.layout);
    std::vector<std::vector<float>> samples(static_cast<std::size_t>(sound.layout.nb_channels),
                                            std::vector<float>(kSoundSamples));
    std::vector<float*> planes;
    for (std::vector<float>& plane : samples) planes.push_back(plane.data());
    audio.read(planes.data(), kSoundSamples);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        readClip(data, size);
    } catch (const MediaError& error) {
        // A refusal must say what is wrong with the clip it names.
        if (std::string(error.what()).rfind(std::string(kName) + ": ", 0) != 0) {
            std::fprintf(stderr, "message without the clip's name: %s\n", error.what());
            std::abort();
        }
    }
    return 0;
}
