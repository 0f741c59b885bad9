#pragma once
// The test host's modes besides the checks; each returns the process exit code.
namespace tubeoff::host {

// What a host sees of the module: texts, integer settings, version values, and the
// digest of one rendered 720x480 frame.
int describeModule();

// One line "geometryIndex progressBitsHex fnv1a64(output frame)" for every sweep geometry
// and progress value; the native build computes the same lines.
int sweepModule();

// render FRAMEWIDTH HEIGHT A.raw B.raw PROGRESS_BITS_HEX OUT.raw: renders the whole frame
// from two raw frames (frame memory as the host holds it: rows of 3 x FRAMEWIDTH bytes
// padded to a multiple of four, row 0 first) into OUT.raw, whose padding bytes are 0.
// Exit code 2 for bad arguments or files of the wrong size.
int renderRaw(int argc, char** argv);

}  // namespace tubeoff::host
