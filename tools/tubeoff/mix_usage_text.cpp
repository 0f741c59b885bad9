/*
 * Holds the mix command's help as one fixed string. No number in it is taken from the constants
 * the option parser checks against, so a limit, a default or an option name changed there has to
 * be changed here by hand. Examples are the range 0 to 63 of --crf and the least of 2 for
 * --frames, both of which mix_options.cpp enforces.
 */
#include "mix_options.h"

namespace tubeoff::cli {

// The pointer leads to a string literal, so callers neither free nor change it. The least of 2
// frames follows from the formula in the text: progress divides by N - 1, which would be 0 for a
// single frame. With N = 50, frame 0 has progress 0/49 = 0 and frame 49 has 49/49 = 1, so both
// ends are reached exactly.
const char* mixUsageText()
{
    // A raw literal keeps line breaks and spaces as written, so the layout here is the layout
    // shown, and the text begins right after the parenthesis to avoid an empty first line. A
    // closing parenthesis directly followed by a double quote would end it early. For checking the
    // figures: 2 s at 29.97 fps is 59.94 frames, rounded to 60, and with a 10 s clip A and the
    // default 2 s the transition starts at 8 s.
    return R"(Usage:
  tubeoff mix A B -o OUT [options]

Writes OUT: clip A up to the offset, then the transition from A to B, then clip B
from the transition's length onwards; the sound follows the picture. A and B are
any video files FFmpeg's libraries read; OUT's extension picks the container.

The transition has N frames on the output's frame grid (rate R, --fps):
N = --frames, or --duration times R rounded to the nearest whole number
(2 s at 25 fps: N = 50; 2 s at 29.97 fps: N = 60). Transition frame k
(0 <= k < N) shows A and B at that time at progress (float)(k / (N - 1)), so its
first frame is A unchanged and its last B unchanged. Output frame i lies at i / R;
each clip's frame shown at a time is its last frame starting before the middle of
that frame step, so any frame rate, a variable one included, fits the grid.

Timing:
  --duration SECONDS  length of the transition (default 2)
  --frames N          length of the transition in frames instead, at least 2
  --offset T          where in A the transition starts, in seconds from A's start;
                      negative counts back from A's end (default: A's end minus the
                      duration, so that A ends where the transition ends)
  --fps R             the output's constant frame rate, as 25, 29.97 or 30000/1001
                      (default: A's)

Picture (the output has A's upright size, pixel format and colours; frames
outside the transition reach the encoder unconverted when their clip has the
output's size, pixel format and colour matrix, else through one scaling step;
only the transition's frames go through R,G,B):
  --fit pad|crop|stretch
                      how B is brought to A's size and pixel aspect: inside with
                      black bars, filling the frame and cut to it, or stretched
                      (default pad)
  --no-autorotate     keep each clip's stored orientation (by default a clip
                      with a display matrix or rotate tag is turned upright,
                      as players show it)

Sound (resampled to A's rate and channels; a clip without sound is silence):
  --audio follow|crossfade|cut|none
                      follow: A fades out over the collapse, silence through the
                      dark pause, B fades in over the warm-up; crossfade: equal
                      power over the whole transition; cut: A until the middle of
                      the transition, B from there; none: no sound (default follow)

Encoding (defaults by container: .mp4 .mov .m4v .mkv H.264 by libx264, CRF 18,
preset medium, yuv420p, with AAC; .webm VP9 by libvpx-vp9, CRF 31, with Opus;
others the container's own defaults):
  --vcodec NAME       video encoder or codec by FFmpeg's name (libx264, ffv1, ...)
  --crf N             constant quality, 0 to 63, for encoders that have it
                      (default 18; 31 for libvpx-vp9)
  --preset NAME       encoder preset, for encoders that have presets (default
                      medium for libx264 and libx265)
  --pix-fmt NAME      pixel format by FFmpeg's name (default A's when the
                      encoder takes it, else yuv420p when it takes that, else
                      the one closest to B,G,R);
                      --vcodec ffv1 --pix-fmt bgr0 gives a lossless file
  --acodec NAME       audio encoder by FFmpeg's name (aac, libopus, flac, ...)
  --abitrate RATE     audio bit rate in bits per second, 128k or 128000
                      (default 192k)

Running:
  --jobs N            threads converting and rendering frames (default: number
                      of cores); the frames are written in order
  --quiet             no progress line on stderr
  --reference         render with the straightforward per-pixel formulas (same
                      bytes, slower)
  -o, --output OUT    the output file (required); written under a temporary name
                      beside it and renamed into place when complete

On a terminal a progress line shows frames done of all, frames per second and time
left; at the end a summary names OUT, its length, size and codecs and where the
transition sits. Errors name the file (and the time in it, for a clip that fails
to decode) and leave no output; exit status 0 on success, 2 on any error, 130
when interrupted.
)";
}

}  // namespace tubeoff::cli
