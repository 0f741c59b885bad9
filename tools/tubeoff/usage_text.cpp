#include "options.h"

namespace tubeoff::cli {

const char* usageText()
{
    return R"(Usage:
  tubeoff preview [A] [B] [options]      render the whole transition from A to B
  tubeoff frame [A] [B] --progress P -o OUT [options]
                                         render one frame
  tubeoff mix A B -o OUT [options]       the transition between two video clips,
                                         sound included ('tubeoff mix --help')
  tubeoff --help | --version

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

Preview options:
  -o, --output DIR   output folder (default tubeoff-preview), created if missing
  --frames N         number of frames, 2 to 1000 (default 50)
  --fps F            frame rate of the video (default 25)
  --video FILE       video file instead of DIR/preview.mp4 (a path from the
                     current folder); .mp4, .webm or .gif picks the container;
                     needs ffmpeg on PATH
  --no-video         write no video
  --jobs N           frames rendered at once (default: number of cores; fewer
                     when the frames would not fit in 3/4 of the available memory)
  --force            write into a folder that holds other files: they are kept,
                     and the preview's files are moved in one by one

Frame options:
  --progress P       transition position as a 32-bit float; 0 is clip A, 1 clip B;
                     nan, -0, inf and values outside 0..1 are rendered as the
                     effect renders them
  -o, --output OUT   output file; a symbolic link is followed, a device or FIFO
                     written as a stream, - is standard output

Common options:
  --size WxH         output size instead of A's
  --format png|bmp   frame files as PNG (default) or as 24-bit BMP whose pixel
                     array is the frame memory byte for byte; frame takes BMP when
                     OUT ends in .bmp
  --top-down         lay frame row 0 at the picture's top line instead of its
                     bottom line (BMP frames then get a negative height)
  --reference        render with the straightforward per-pixel formulas instead
                     of the optimised renderer (same bytes, slower)

Frame memory is laid out as the host's: 3 bytes per pixel in the order B, G, R,
rows padded to 4 bytes, row 0 at the lowest address holding the picture's bottom
line. Exit status: 0 on success, 2 on any error, 130 when interrupted.
)";
}

}  // namespace tubeoff::cli
