#pragma once
// The sound's gains across the transition: how much of clip A's and clip B's sound plays
// at each progress. Plain arithmetic without FFmpeg, shared by `tubeoff mix` and the
// OBS transition.
namespace tubeoff::media {

enum class AudioMode { Follow, Crossfade, Cut, None };

struct Gains {
    double a;
    double b;
};

// Gains of A's and B's sound at transition progress p (0 to 1, continuous in time).
// follow: A fades out over the collapse (p 0 to 0.275), silence through the dark pause,
// B fades in over the warm-up (p 0.725 to 1), each along a quarter sine; crossfade:
// equal power over the whole transition; cut: A until the middle, B after.
Gains soundGains(AudioMode mode, double p);

}  // namespace tubeoff::media
