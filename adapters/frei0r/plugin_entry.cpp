// The ten frei0r entry points of the transition, a mixer of two inputs.
//
// The host owns every frame and parameter it passes; nothing is kept after a call. One
// instance is never called from two threads at once; different instances share nothing.
// Calls a host should not make (null pointers, an unknown parameter, the one-input update
// of a filter) return without touching anything.
#include <cstdint>

extern "C" {
#include <frei0r.h>
}

#include "mixer_instance.h"
#include "tubeoff/version.h"

#define TUBEOFF_F0R_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
using tubeoff::frei0r::MixerInstance;

constexpr int kProgressIndex = 0;
constexpr int kSwapIndex = 1;
constexpr int kParameterCount = 2;

// frei0r's boolean: [0, 0.5[ is false, [0.5, 1] true; NaN is false.
constexpr f0r_param_bool kTrueFrom = 0.5;

MixerInstance* mixerOf(f0r_instance_t instance)
{
    return static_cast<MixerInstance*>(instance);
}
}  // namespace

TUBEOFF_F0R_EXPORT int f0r_init(void)
{
    return 1;
}

TUBEOFF_F0R_EXPORT void f0r_deinit(void) {}

TUBEOFF_F0R_EXPORT void f0r_get_plugin_info(f0r_plugin_info_t* info)
{
    if (info == nullptr) return;
    info->name = "Tube off";
    info->author = "tubeoff developers";
    info->plugin_type = F0R_PLUGIN_TYPE_MIXER2;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = TUBEOFF_VERSION_MAJOR;
    info->minor_version = TUBEOFF_VERSION_MINOR;
    info->num_params = kParameterCount;
    info->explanation = "Clip A goes out like a picture tube switched off; clip B comes up as the tube warms again";
}

TUBEOFF_F0R_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int param_index)
{
    if (info == nullptr) return;
    if (param_index == kProgressIndex) {
        info->name = "progress";
        info->type = F0R_PARAM_DOUBLE;
        info->explanation = "Transition position: 0 shows clip A, 1 shows clip B";
    } else if (param_index == kSwapIndex) {
        info->name = "swap";
        info->type = F0R_PARAM_BOOL;
        info->explanation = "Swap the clips: the second input switches off and the first comes up";
    }
}

TUBEOFF_F0R_EXPORT f0r_instance_t f0r_construct(unsigned int width, unsigned int height)
{
    return tubeoff::frei0r::makeMixerInstance(width, height).release();
}

TUBEOFF_F0R_EXPORT void f0r_destruct(f0r_instance_t instance)
{
    delete mixerOf(instance);
}

TUBEOFF_F0R_EXPORT void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index)
{
    if (instance == nullptr || param == nullptr) return;
    if (param_index == kProgressIndex) {
        mixerOf(instance)->progress = *static_cast<const f0r_param_double*>(param);
    } else if (param_index == kSwapIndex) {
        mixerOf(instance)->swapInputs = *static_cast<const f0r_param_bool*>(param) >= kTrueFrom;
    }
}

TUBEOFF_F0R_EXPORT void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index)
{
    if (instance == nullptr || param == nullptr) return;
    if (param_index == kProgressIndex) {
        *static_cast<f0r_param_double*>(param) = mixerOf(instance)->progress;
    } else if (param_index == kSwapIndex) {
        *static_cast<f0r_param_bool*>(param) = mixerOf(instance)->swapInputs ? 1.0 : 0.0;
    }
}

// A mixer needs two inputs; the one-input call leaves the output as it is.
TUBEOFF_F0R_EXPORT void f0r_update(f0r_instance_t, double, const std::uint32_t*, std::uint32_t*) {}

TUBEOFF_F0R_EXPORT void f0r_update2(f0r_instance_t instance, double, const std::uint32_t* inframe1,
                                    const std::uint32_t* inframe2, const std::uint32_t*, std::uint32_t* outframe)
{
    if (instance == nullptr || inframe1 == nullptr || inframe2 == nullptr || outframe == nullptr) return;
    // Swapped, the second input is the clip that switches off.
    const bool swapped = mixerOf(instance)->swapInputs;
    const std::uint32_t* clipA = swapped ? inframe2 : inframe1;
    const std::uint32_t* clipB = swapped ? inframe1 : inframe2;
    tubeoff::frei0r::renderMix(*mixerOf(instance), clipA, clipB, outframe);
}
