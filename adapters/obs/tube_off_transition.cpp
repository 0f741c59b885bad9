/*
 * Connects OBS's transition callbacks to the frame pipeline and the sound gains. OBS creates one
 * object per source and passes it back as the data pointer of the calls that work on it. Settings
 * arrive in atomic flags, which the video and audio callbacks read afresh, so a change takes
 * effect during a running transition. A start only raises a flag; the next rendered frame acts on
 * it.
 */
#include "tube_off_transition.h"

#include <atomic>
#include <new>

#include <util/base.h>

#include "frame_pipeline.h"
#include "transition_view.h"

namespace tubeoff::obs {

namespace {

// Saved settings are found by these keys, so renaming one would make an existing choice fall back
// to its default.
constexpr const char* kSwapScenes = "swap_scenes";
constexpr const char* kRunBackwards = "run_backwards";

struct TubeOff {
    explicit TubeOff(obs_source_t* owner) : source(owner) {}

    obs_source_t* source;
    // Set by the UI thread, read by the render and audio threads.
    std::atomic<bool> swapScenes{false};
    std::atomic<bool> runBackwards{false};
    // Starting as true makes the first rendered frame begin a clean sequence. The flag lets the
    // start callback ask for a restart without touching the pipeline itself.
    std::atomic<bool> restartPending{true};
    FramePipeline pipeline;  // render thread only

    TransitionOptions options() const { return {swapScenes.load(), runBackwards.load()}; }
};

TubeOff* tubeOff(void* data) { return static_cast<TubeOff*>(data); }

const char* name(void*) { return "Tube Off"; }

void update(void* data, obs_data_t* settings)
{
    tubeOff(data)->swapScenes = obs_data_get_bool(settings, kSwapScenes);
    tubeOff(data)->runBackwards = obs_data_get_bool(settings, kRunBackwards);
}

void* create(obs_data_t* settings, obs_source_t* source)
{
    auto* transition = new (std::nothrow) TubeOff(source);
    // Applying the settings before the object is handed over means its first frame already uses
    // the saved choices. If memory ran out, null is returned.
    if (transition) update(transition, settings);
    return transition;
}

void logTimes(TubeOff& transition)
{
    const PipelineTimes times = transition.pipeline.takeTimes();
    // A transition that ended before its second frame has drawn nothing, and the averages below
    // would divide by zero.
    if (times.frames == 0) return;
    // Nanoseconds to milliseconds and total to average in one divisor: 60 frames with 30,000,000
    // ns of readback give 30e6 / 60e6 = 0.5 ms.
    const double perFrame = 1e6 * static_cast<double>(times.frames);
    blog(LOG_INFO, "[tubeoff-obs] %llu frames, ms a frame: readback %.3f, render %.3f, upload %.3f",
         static_cast<unsigned long long>(times.frames), static_cast<double>(times.readback) / perFrame,
         static_cast<double>(times.render) / perFrame, static_cast<double>(times.upload) / perFrame);
}

void destroy(void* data)
{
    TubeOff* transition = tubeOff(data);
    // GPU objects may only be destroyed inside the graphics context. The pipeline has no
    // destructor that frees them, so this must come before the delete.
    obs_enter_graphics();
    transition->pipeline.release();
    obs_leave_graphics();
    delete transition;
}

void defaults(obs_data_t* settings)
{
    obs_data_set_default_bool(settings, kSwapScenes, false);
    obs_data_set_default_bool(settings, kRunBackwards, false);
}

obs_properties_t* properties(void*)
{
    obs_properties_t* props = obs_properties_create();
    obs_properties_add_bool(props, kSwapScenes, "Swap scenes");
    obs_properties_add_bool(props, kRunBackwards, "Run backwards");
    return props;
}

void drawTransition(void* data, gs_texture_t* a, gs_texture_t* b, float t, std::uint32_t cx, std::uint32_t cy)
{
    TubeOff* transition = tubeOff(data);
    // The exchange reads and clears the flag in one step, so a start that arrives during this
    // frame is kept for the next.
    if (transition->restartPending.exchange(false)) transition->pipeline.restart();
    // Read once, so that the clip order, the progress and the fallback picture all follow the same
    // choices.
    const TransitionOptions options = transition->options();
    gs_texture_t* clipA = options.swapScenes ? b : a;
    gs_texture_t* clipB = options.swapScenes ? a : b;
    gs_texture_t* picture =
        transition->pipeline.advance(clipA, clipB, coreProgress(t, options), cx, cy, obs_get_video_frame_time());
    // The first frame has nothing read back yet: it shows the transition's first picture,
    // its clip A (clip B when running backwards), exactly as the core draws it there.
    if (!picture) picture = options.runBackwards ? clipB : clipA;
    // If the pipeline could not get its GPU objects, it has no sampler either and this call draws
    // nothing.
    transition->pipeline.drawExactly(picture);
}

void videoRender(void* data, gs_effect_t*)
{
    // OBS renders both scenes to textures and calls drawTransition with them and the current time.
    obs_transition_video_render(tubeOff(data)->source, drawTransition);
}

// OBS asks for each scene's gain separately, so each callback computes the pair and keeps its own
// half.
float gainA(void* data, float t) { return sceneGains(t, tubeOff(data)->options()).a; }
float gainB(void* data, float t) { return sceneGains(t, tubeOff(data)->options()).b; }

bool audioRender(void* data, std::uint64_t* ts_out, obs_source_audio_mix* audio, std::uint32_t mixers,
                 std::size_t channels, std::size_t sample_rate)
{
    return obs_transition_audio_render(tubeOff(data)->source, ts_out, audio, mixers, channels, sample_rate, gainA,
                                       gainB);
}

// The scenes' textures then hold the pictures' own 8-bit bytes, which the core works on.
gs_color_space colorSpace(void*, std::size_t, const gs_color_space*) { return GS_CS_SRGB; }

void transitionStart(void* data) { tubeOff(data)->restartPending = true; }

void transitionStop(void* data)
{
    TubeOff* transition = tubeOff(data);
    logTimes(*transition);
}

obs_source_info makeInfo()
{
    // Zeroed first, so each callback not set below is null, which OBS takes as not provided.
    obs_source_info info{};
    info.id = kTransitionId;
    info.type = OBS_SOURCE_TYPE_TRANSITION;
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_COMPOSITE;  // composite: its sound is mixed by audio_render
    info.get_name = name;
    info.create = create;
    info.destroy = destroy;
    info.update = update;
    info.get_defaults = defaults;
    info.get_properties = properties;
    info.video_render = videoRender;
    info.audio_render = audioRender;
    info.video_get_color_space = colorSpace;
    info.transition_start = transitionStart;
    info.transition_stop = transitionStop;
    return info;
}

}  // namespace

const obs_source_info& tubeOffTransitionInfo()
{
    // Built on the first call and kept for the life of the module, so each caller gets the same
    // object.
    static const obs_source_info info = makeInfo();
    return info;
}

}  // namespace tubeoff::obs
