#pragma once
// The module's two exports: C linkage, the C calling convention (the caller pops the
// arguments), exported by name through tubeoff.def with vxDLLApplyEffect as ordinal 1
// and vxDLLGetEffInfo as ordinal 2. Both return 1 in every case.
//
// Ownership: records and frames belong to the host and are borrowed for the call only;
// the module keeps no address, allocates nothing and keeps no state between calls.
// Threading: each call runs to completion in the caller's thread; calls on different
// output frames may run at the same time. Neither export changes the caller's MXCSR
// or x87 control word.
#include <cstdint>

extern "C" {

// Fills the host's effect-information record at `info` (268 bytes or more). Bytes 0..24,
// 45..64 and 65..193 receive the texts of string resources 221, 220 and 222 of the
// module handle GetKESTRAInstance() returns (fetched anew before each load), cut to 24,
// 19 and 128 characters and zero-terminated; LoadStringA writes the characters and the
// zero only. The integer settings go to bytes 196..223, 248..251, 256..259 and
// 264..267. Nothing else is written and nothing is read. A null `info` writes nothing.
std::int32_t __cdecl vxDLLGetEffInfo(void* info);

// Renders one output frame. applyFlag 0 returns at once without touching `params`.
// Otherwise reads bytes 4..71 of the record at `params` (never writes it) and bytes
// 4..7 of its frame description record, reads the working rectangle of clip A's and
// clip B's frames, and writes the working rectangle of the output frame only, row
// padding and everything else left as it was. The environment variable
// TUBEOFF_RENDERER=reference, read on every call, selects the straightforward
// renderer; the bytes are the same either way.
std::int32_t __cdecl vxDLLApplyEffect(std::int32_t applyFlag, const void* params);

}
