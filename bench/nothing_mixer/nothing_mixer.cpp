// A frei0r mixer that does nothing: the melt benchmark's baseline. Declared like the
// transition's plug-in (a mixer of two RGBA8888 frames with one progress parameter), so a
// melt run through it costs everything the host does around a mixer and nothing more.
#include <cstdint>

extern "C" {
#include <frei0r.h>
}

#define NOTHING_F0R_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Any address other than null: the host only passes it back.
int gInstance;
}  // namespace

NOTHING_F0R_EXPORT int f0r_init(void)
{
    return 1;
}

NOTHING_F0R_EXPORT void f0r_deinit(void) {}

NOTHING_F0R_EXPORT void f0r_get_plugin_info(f0r_plugin_info_t* info)
{
    info->name = "Nothing mixer";
    info->author = "tubeoff developers";
    info->plugin_type = F0R_PLUGIN_TYPE_MIXER2;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = 1;
    info->minor_version = 0;
    info->num_params = 1;
    info->explanation = "Benchmark baseline: leaves the output frame as the host gave it";
}

NOTHING_F0R_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int)
{
    info->name = "progress";
    info->type = F0R_PARAM_DOUBLE;
    info->explanation = "Ignored";
}

NOTHING_F0R_EXPORT f0r_instance_t f0r_construct(unsigned int, unsigned int)
{
    return &gInstance;
}

NOTHING_F0R_EXPORT void f0r_destruct(f0r_instance_t) {}

NOTHING_F0R_EXPORT void f0r_set_param_value(f0r_instance_t, f0r_param_t, int) {}

NOTHING_F0R_EXPORT void f0r_get_param_value(f0r_instance_t, f0r_param_t param, int)
{
    if (param != nullptr) *static_cast<f0r_param_double*>(param) = 0.0;
}

NOTHING_F0R_EXPORT void f0r_update(f0r_instance_t, double, const std::uint32_t*, std::uint32_t*) {}

NOTHING_F0R_EXPORT void f0r_update2(f0r_instance_t, double, const std::uint32_t*, const std::uint32_t*,
                                    const std::uint32_t*, std::uint32_t*)
{
}
