// A scene switch with Tube Off recorded as OBS Studio records: libobs's ffmpeg_muxer with
// the x264 and AAC encoders, the transition in automatic mode over two seconds. Scene A
// plays a 440 Hz tone, scene B a 1000 Hz tone. The file read back by ffmpeg holds every
// frame OBS encoded, the dark pause where the timeline puts it, and the sound follows the
// picture: A's tone fades over the collapse, the dark pause is silent, B's tone comes up
// over the warm-up, and the picture's black lies on the silence.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <obs.h>

#include "obs_session.h"
#include "support/tone_level.h"
#include "tubeoff/sound_gains.h"
#include "tubeoff/timeline.h"

namespace tubeoff::testing::obs {
namespace {

constexpr Canvas kCanvas{640, 360};
constexpr std::uint32_t kFps = 30;
constexpr int kSampleRate = 48000;
constexpr double kTransitionSeconds = 2.0;
constexpr double kToneA = 440.0;
constexpr double kToneB = 1000.0;
constexpr double kToneAmplitude = 0.5;

// A looping tone as a 16-bit stereo WAV file.
void writeTone(const std::string& path, double frequency)
{
    const std::uint32_t frames = kSampleRate * 4;
    std::vector<std::int16_t> samples(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double value = kToneAmplitude * std::sin(2.0 * M_PI * frequency * i / kSampleRate);
        samples[2 * i] = samples[2 * i + 1] = static_cast<std::int16_t>(std::lround(value * 32767.0));
    }
    std::ofstream file(path, std::ios::binary);
    const auto put32 = [&](std::uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&](std::uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t dataBytes = frames * 4;
    file.write("RIFF", 4);
    put32(36 + dataBytes);
    file.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(2);
    put32(kSampleRate);
    put32(kSampleRate * 4);
    put16(4);
    put16(16);
    file.write("data", 4);
    put32(dataBytes);
    file.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

void addTone(obs_source_t* scene, const std::string& name, const std::string& file)
{
    obs_data_t* settings = obs_data_create();
    obs_data_set_bool(settings, "is_local_file", true);
    obs_data_set_string(settings, "local_file", file.c_str());
    obs_data_set_bool(settings, "looping", true);
    obs_source_t* media = obs_source_create("ffmpeg_source", name.c_str(), settings, nullptr);
    obs_data_release(settings);
    obs_scene_add(obs_scene_from_source(scene), media);
    obs_source_release(media);
}

std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
    return out;
}

double streamStart(const std::string& file, const char* stream)
{
    return std::stod(run(std::string("ffprobe -v error -select_streams ") + stream +
                         " -show_entries stream=start_time -of csv=p=0 '" + file + "'"));
}

double toneLevel(const std::vector<float>& samples, double from, double to, double frequency)
{
    return testing::toneLevel(samples, kSampleRate, frequency, from, to);
}

TEST(Recording, HoldsEveryFrameTheDarkPauseAndTheSoundFollowingThePicture)
{
    resetVideo(kCanvas, kCanvas, VIDEO_FORMAT_NV12, kFps);
    writePng(scenePicture(1, kCanvas), workFile("a.png"));
    writePng(scenePicture(2, kCanvas), workFile("b.png"));
    writeTone(workFile("a.wav"), kToneA);
    writeTone(workFile("b.wav"), kToneB);
    obs_source_t* sceneA = imageScene("scene A", workFile("a.png"));
    obs_source_t* sceneB = imageScene("scene B", workFile("b.png"));
    addTone(sceneA, "tone A", workFile("a.wav"));
    addTone(sceneB, "tone B", workFile("b.wav"));

    obs_source_t* transition = obs_source_create_private("tubeoff_transition", "Tube Off", nullptr);
    ASSERT_NE(transition, nullptr);
    obs_transition_set(transition, sceneA);
    obs_set_output_source(0, transition);

    obs_data_t* videoSettings = obs_data_create();
    obs_data_set_string(videoSettings, "preset", "veryfast");
    obs_data_set_string(videoSettings, "rate_control", "CRF");
    obs_data_set_int(videoSettings, "crf", 18);
    // Every frame leaves the encoder at once, so none is still inside it at the stop.
    obs_data_set_string(videoSettings, "tune", "zerolatency");
    obs_encoder_t* video = obs_video_encoder_create("obs_x264", "video", videoSettings, nullptr);
    obs_data_release(videoSettings);
    obs_encoder_t* audio = obs_audio_encoder_create("ffmpeg_aac", "audio", nullptr, 0, nullptr);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    obs_encoder_set_video(video, obs_get_video());
    obs_encoder_set_audio(audio, obs_get_audio());

    const std::string file = workFile("recording.mkv");
    obs_data_t* outputSettings = obs_data_create();
    obs_data_set_string(outputSettings, "path", file.c_str());
    obs_output_t* output = obs_output_create("ffmpeg_muxer", "recording", outputSettings, nullptr);
    obs_data_release(outputSettings);
    ASSERT_NE(output, nullptr);
    obs_output_set_video_encoder(output, video);
    obs_output_set_audio_encoder(output, audio, 0);

    ASSERT_TRUE(obs_output_start(output)) << obs_output_get_last_error(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_TRUE(obs_transition_start(transition, OBS_TRANSITION_MODE_AUTO,
                                     static_cast<std::uint32_t>(kTransitionSeconds * 1000), sceneB));
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    obs_output_stop(output);
    for (int i = 0; i < 200 && obs_output_active(output); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(obs_output_active(output));
    const int encoded = obs_output_get_total_frames(output);

    obs_set_output_source(0, nullptr);
    obs_output_release(output);
    obs_encoder_release(video);
    obs_encoder_release(audio);
    obs_source_release(transition);
    obs_source_release(sceneA);
    obs_source_release(sceneB);

    // The file holds the frames from the start to the stop, one every 1/30 s without a gap.
    // (OBS's count of frames it made is no measure: at the stop it drops those encoded
    // after the stop's time.)
    const std::string gray = run("ffmpeg -v error -i '" + file + "' -fps_mode passthrough -vf scale=32:18,format=gray -f rawvideo -");
    const std::size_t frameBytes = 32 * 18;
    const std::size_t frames = gray.size() / frameBytes;
    EXPECT_LE(static_cast<int>(frames), encoded);
    std::istringstream times(run("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of default=nw=1:nk=1 '" + file + "'"));
    std::vector<double> pts;
    for (double value = 0.0; times >> value;) pts.push_back(value);
    EXPECT_EQ(pts.size(), frames);
    for (std::size_t i = 1; i < pts.size(); ++i) ASSERT_NEAR(pts[i] - pts[i - 1], 1.0 / kFps, 0.002) << "frame " << i;
    ASSERT_GT(frames, 4u * kFps);

    // The dark pause: one run of black frames, from the collapse's black end to the warm-up.
    std::size_t longestStart = 0;
    std::size_t longest = 0;
    for (std::size_t i = 0, run = 0; i < frames; ++i) {
        double sum = 0.0;
        for (std::size_t k = 0; k < frameBytes; ++k) sum += static_cast<unsigned char>(gray[i * frameBytes + k]);
        run = sum / frameBytes < 24.0 ? run + 1 : 0;
        if (run > longest) {
            longest = run;
            longestStart = i + 1 - run;
        }
    }
    const double blackSeconds = (kWarmupStart - static_cast<double>(firstProgressOf(Segment::Collapse4))) * kTransitionSeconds;
    EXPECT_GE(static_cast<double>(longest), blackSeconds * kFps - 3.0);
    EXPECT_LE(static_cast<double>(longest), blackSeconds * kFps + 3.0);

    // The sound on its own clock, which a render thread running late does not move: its
    // silence lies from where A's fade ends to where B's begins, symmetric about the
    // transition's middle, which places the transition on the sound's clock.
    const std::string pcm = run("ffmpeg -v error -i '" + file + "' -map 0:a:0 -af 'pan=mono|c0=c0' -ar 48000 -f f32le -");
    std::vector<float> sound(pcm.size() / sizeof(float));
    std::memcpy(sound.data(), pcm.data(), sound.size() * sizeof(float));
    ASSERT_GT(sound.size(), static_cast<std::size_t>(4 * kSampleRate));
    constexpr double kWindow = 0.01;
    double silenceFrom = 0.0;
    double silence = 0.0;
    for (double at = 0.0, runFrom = 0.0; (at + kWindow) * kSampleRate < static_cast<double>(sound.size()); at += kWindow) {
        const bool silent = toneLevel(sound, at, at + kWindow, kToneA) < 0.01 && toneLevel(sound, at, at + kWindow, kToneB) < 0.01;
        if (!silent) runFrom = at + kWindow;
        if (silent && at + kWindow - runFrom > silence) {
            silence = at + kWindow - runFrom;
            silenceFrom = runFrom;
        }
    }
    EXPECT_NEAR(silence, (kWarmupStart - kCollapseEnd) * kTransitionSeconds, 0.05) << "the sound's silence";
    const double transitionStart = silenceFrom + silence / 2.0 - 0.5 * kTransitionSeconds;

    // The picture's black sits on the sound's silence: its middle within two frames of the
    // silence's middle, where the timeline puts it (a frame later, as the readback is
    // pipelined; a render thread running late moves it a frame or so more).
    const double videoStart = streamStart(file, "v:0");
    const double audioStart = streamStart(file, "a:0");
    const double blackMiddle =
        videoStart - audioStart + (static_cast<double>(longestStart) + static_cast<double>(longest) / 2.0 - 0.5) / kFps;
    const double blackMiddleProgress = (static_cast<double>(firstProgressOf(Segment::Collapse4)) + kWarmupStart) / 2.0;
    EXPECT_NEAR(blackMiddle, transitionStart + blackMiddleProgress * kTransitionSeconds + 1.0 / kFps, 2.0 / kFps);

    // Levels over spans of progress, against the gains of `tubeoff mix --audio follow`.
    EXPECT_NEAR(toneLevel(sound, transitionStart - 0.6, transitionStart - 0.1, kToneA), kToneAmplitude, 0.05);
    struct Span {
        const char* name;
        double from;  // progress
        double to;
    } const spans[] = {
        {"early collapse", 0.05, 0.12}, {"late collapse", 0.16, 0.22}, {"dark pause", 0.32, 0.68},
        {"early warm-up", 0.78, 0.85},  {"late warm-up", 0.88, 0.95},  {"after", 1.1, 1.4},
    };
    for (const Span& span : spans) {
        double expectedA = 0.0;
        double expectedB = 0.0;
        constexpr int kSteps = 100;
        for (int i = 0; i < kSteps; ++i) {
            const media::Gains gains =
                media::soundGains(media::AudioMode::Follow, span.from + (span.to - span.from) * (i + 0.5) / kSteps);
            expectedA += gains.a / kSteps;
            expectedB += gains.b / kSteps;
        }
        const double from = transitionStart + span.from * kTransitionSeconds;
        const double to = transitionStart + span.to * kTransitionSeconds;
        const double levelA = toneLevel(sound, from, to, kToneA) / kToneAmplitude;
        const double levelB = toneLevel(sound, from, to, kToneB) / kToneAmplitude;
        EXPECT_NEAR(levelA, expectedA, 0.05) << span.name << ": A's tone";
        EXPECT_NEAR(levelB, expectedB, 0.05) << span.name << ": B's tone";
    }
}

}  // namespace
}  // namespace tubeoff::testing::obs

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new tubeoff::testing::obs::ObsEnvironment(
        {"image-source", "obs-ffmpeg", "obs-x264", "obs-outputs", "tubeoff-obs"}));
    return RUN_ALL_TESTS();
}
