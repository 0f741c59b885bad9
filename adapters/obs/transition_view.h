#pragma once
// How the transition reads OBS's transition time: which scene plays clip A (the one that
// switches off), the progress the core draws, and each scene's sound gain. Pure
// arithmetic, no OBS calls, so it is tested on its own.
namespace tubeoff::obs {

struct TransitionOptions {
    bool swapScenes = false;    // the incoming scene (OBS's b) switches off, the outgoing one comes up
    bool runBackwards = false;  // progress runs from 1 at the start to 0 at the end
};

// Progress at OBS's transition time t (0 to 1), before rounding for the core: t itself, or
// 1 - t backwards; below 0 and NaN give 0, above 1 gives 1.
double transitionProgress(float t, const TransitionOptions& options);

// The 32-bit float the core draws at t, as every front end hands progress to it.
float coreProgress(float t, const TransitionOptions& options);

// The sound gains of OBS's scene a (outgoing) and scene b (incoming) at t: the sound
// follows the picture, so the scene that plays clip A fades out over the collapse, the
// dark pause is silent and the other fades in over the warm-up.
struct SceneGains {
    float a;
    float b;
};
SceneGains sceneGains(float t, const TransitionOptions& options);

}  // namespace tubeoff::obs
