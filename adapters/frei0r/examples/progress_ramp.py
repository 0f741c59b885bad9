#!/usr/bin/python3
# Tube Off in GStreamer from Python: clip A (colour bars) switches off and clip B (a
# moving ball) comes up over 50 frames, progress driven by a control source from 0 at the
# first frame to 1 at the last; the frames are written as frame-00.png .. frame-49.png.
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstController", "1.0")
from gi.repository import Gst, GstController

CAPS = "video/x-raw,format=RGBA,width=640,height=360,framerate=25/1"

Gst.init(None)
pipeline = Gst.parse_launch(
    f"videotestsrc pattern=smpte num-buffers=50 ! {CAPS} ! mix.sink_0 "
    f"videotestsrc pattern=ball num-buffers=50 ! {CAPS} ! mix.sink_1 "
    "frei0r-mixer-tube-off name=mix ! videoconvert ! pngenc ! multifilesink location=frame-%02d.png"
)
mix = pipeline.get_by_name("mix")
ramp = GstController.InterpolationControlSource(mode=GstController.InterpolationMode.LINEAR)
ramp.set(0, 0.0)                      # progress 0 at the first frame ...
ramp.set(49 * Gst.SECOND // 25, 1.0)  # ... and 1 at the 50th (25 frames a second)
mix.add_control_binding(GstController.DirectControlBinding.new_absolute(mix, "progress", ramp))
pipeline.set_state(Gst.State.PLAYING)
message = pipeline.get_bus().timed_pop_filtered(Gst.CLOCK_TIME_NONE, Gst.MessageType.EOS | Gst.MessageType.ERROR)
pipeline.set_state(Gst.State.NULL)
if message.type == Gst.MessageType.ERROR:
    error, details = message.parse_error()
    sys.exit(f"progress_ramp.py: {error.message} ({details})")
