// The help pages: their prose written here, their options printed from the option table.
#include "option_table.h"
#include "options.h"

namespace tubeoff::cli {

namespace {

// Where the help of an option starts on each page.
constexpr std::size_t kProgramHelpColumn = 21;
// Passed through page to optionHelp for every section of the mix page, so its five sections share
// one column.
constexpr std::size_t kMixHelpColumn = 22;

// Pairs a heading written here with a group of the option table. The options under the heading
// come from optionHelp, so their text is not repeated in this file.
struct HelpSection {
    // Only the pointer is held, so the text must outlive the call to page; the string literals
    // used below do.
    const char* heading;  // ends with ':'; may run over several lines
    HelpGroup group;
};

// Joins a help page in a fixed order: the opening, each section in the order listed, then the
// closing. Both usage functions go through it, so a change to the spacing here shows on both
// pages.
std::string page(const char* opening, std::initializer_list<HelpSection> sections, const char* closing,
                 std::size_t column)
{
    std::string text = opening;
    for (const HelpSection& section : sections) {
        // The newline in front makes a blank line only when the text before it ends in a newline
        // too. The openings do, because their raw strings close on a line of their own; without
        // that the heading would directly follow the last line of prose.
        text += std::string("\n") + section.heading + "\n" + optionHelp(section.group, column);
    }
    // The closing is set off in the same way and brings its own final newline.
    return text + "\n" + closing;
}

}  // namespace

// Builds the page shared by preview and frame. Its prose repeats rules that are carried out
// elsewhere, such as the output size chosen in openSourcePictures, so a change there has to be
// made here as well.
std::string usageText()
{
    // Everything inside the raw strings is printed as it stands, line breaks and indentation
    // included, so "Usage:" must follow the opening bracket directly or the page would start with
    // an empty line. A closing bracket followed at once by a double quote would end the string
    // early. As an example of the progress rule in the text, N = 5 frames show 0, 0.25, 0.5, 0.75
    // and 1.
    return page(R"(Usage:
  tubeoff preview [A] [B] [options]      render the whole transition from A to B
  tubeoff frame [A] [B] --progress P -o OUT [options]
                                         render one frame
  tubeoff mix A B [C ...] -o OUT [options]
                                         video clips joined by the transition,
                                         sound included ('tubeoff mix --help')
  tubeoff --help | --version

'tubeoff COMMAND --help' shows a command's options: preview and frame have theirs
below, mix its own page.

A and B are PNG, JPEG or BMP pictures of clip A (switched off) and clip B
(switched on). Missing pictures are replaced by built-in samples: colour bars
with a grid for A, a landscape with a sun for B. The output has A's size unless
--size is given; a picture of another size is stretched to it.

Preview writes into its folder the frames frame-0000.png ... (frame i of N shows
progress i/(N-1), computed in double and rounded to a 32-bit float), a contact
sheet contact-sheet.png, and, when ffmpeg is on PATH, the video preview.mp4.
The folder is tubeoff's own: a list of the files it wrote, .tubeoff-preview,
marks it. Everything is written to a staging folder beside it first, and the new
preview then replaces the earlier one as a whole; after an error or an
interruption nothing of the run is left. A folder holding files tubeoff did not
write is refused unless --force is given.
)",
                {{"Preview options:", HelpGroup::Preview},
                 {"Frame options:", HelpGroup::Frame},
                 {"Common options:", HelpGroup::Common}},
                R"(Frame memory is laid out as the host's: 3 bytes per pixel in the order B, G, R,
rows padded to 4 bytes, row 0 at the lowest address holding the picture's bottom
line. Exit status: 0 on success, 2 on any error, 130 when interrupted.
)",
                kProgramHelpColumn);
}

// Builds the page for mix alone. The time syntax it describes is also spelled out in kTimeForms
// and carried out by parseTimeMicroseconds, so the three have to change together; by that parser
// the examples 00:01:05, 1:05.5 and 500ms are 65 s, 65.5 s and 0.5 s.
std::string mixUsageText()
{
    // The frame numbers in the prose follow from its own formula: 2 * 29.97 = 59.94 rounds to 60,
    // and with N = 50 the last frame is k = 49, whose progress 49 / 49 is exactly 1. Headings that
    // run over several lines carry their own line breaks, since page adds one only before and
    // after the whole heading.
    return page(R"(Usage:
  tubeoff mix A B [C ...] -o OUT [options]

Writes OUT: clip A up to the offset, then the transition from A to B, then clip B
from the transition's length onwards; the sound follows the picture. A and B are
any video files FFmpeg's libraries read; OUT's extension picks the container
(or --format). Three clips or more make a sequence, one transition at each join,
each clip's end under the next one's start; a still picture stands as a clip
(--still-duration). --in N=T and --out N=T use only part of clip N. Times are
given as FFmpeg takes them: [-][HH:]MM:SS[.m...] or [-]S+[.m...][s|ms|us]
(00:01:05, 1:05.5, 65.5, 2s, 500ms). OUT may be a numbered sequence of pictures
(frames_%05d.png, .jpg or .bmp), or - for standard output with --format.

The transition has N frames on the output's frame grid (rate R, --fps):
N = --frames, or --duration times R rounded to the nearest whole number
(2 s at 25 fps: N = 50; 2 s at 29.97 fps: N = 60). Transition frame k
(0 <= k < N) shows A and B at that time at progress (float)(k / (N - 1)), so its
first frame is A unchanged and its last B unchanged. Output frame i lies at i / R;
each clip's frame shown at a time is its last frame starting before the middle of
that frame step, so any frame rate, a variable one included, fits the grid.
)",
                {{"Timing:", HelpGroup::Timing},
                 {"Picture (the output has A's upright size, pixel format and colours; frames\n"
                  "outside the transition reach the encoder unconverted when their clip has the\n"
                  "output's size, pixel format and colour matrix, else through one scaling step;\n"
                  "only the transition's frames go through R,G,B):",
                  HelpGroup::Picture},
                 {"Sound (resampled to A's rate and channels; a clip without sound is silence):", HelpGroup::Sound},
                 {"Encoding (defaults by container: .mp4 .mov .m4v .mkv H.264 by libx264, CRF 18,\n"
                  "preset medium, yuv420p, with AAC; .webm VP9 by libvpx-vp9, CRF 31, with Opus;\n"
                  "others the container's own defaults):",
                  HelpGroup::Encoding},
                 {"Running:", HelpGroup::Running}},
                R"(On a terminal a progress line shows frames done of all, frames per second and time
left; at the end a summary names OUT, its length, size and codecs and where the
transition sits. Errors name the file (and the time in it, for a clip that fails
to decode) and leave no output; exit status 0 on success, 2 on any error, 130
when interrupted.
)",
                kMixHelpColumn);
}

}  // namespace tubeoff::cli
