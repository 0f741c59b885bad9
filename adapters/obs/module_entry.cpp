// The OBS module tubeoff-obs: registers the Tube Off transition.
#include <obs-module.h>

#include "tube_off_transition.h"
#include "tubeoff/version.h"

// Gives OBS the module's standard exports, its name and description, and registers a single source
// type on load. The registered description is a static object, so its address stays valid after
// the call.
OBS_DECLARE_MODULE()

MODULE_EXPORT const char* obs_module_name(void) { return "Tube Off"; }

MODULE_EXPORT const char* obs_module_description(void)
{
    return "Tube Off " TUBEOFF_VERSION_STRING ": a scene transition in which the picture goes out like a picture tube "
           "switched off and the next scene comes up as it warms again";
}

bool obs_module_load(void)
{
    obs_register_source(&tubeoff::obs::tubeOffTransitionInfo());
    // Returning false would tell OBS that loading failed.
    return true;
}
