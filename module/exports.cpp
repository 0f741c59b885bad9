// The Windows side of the exports: turning the host's 32-bit addresses into pointers,
// the string loads and the SSE state. The record layouts and the rendering are portable.
#include "exports.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "apply_record.h"
#include "eff_info.h"
#include "tubeoff/frame_layout.h"
#include "kestra.h"
#include "tubeoff/timeline.h"

// pointerAt relies on this: every 32-bit address in a record is then a full pointer, with nothing
// to extend or cut off.
static_assert(sizeof(void*) == 4, "the host's records hold 4-byte addresses");

namespace {

std::uint8_t* pointerAt(std::uint32_t address)
{
    return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(address));
}

tubeoff::Renderer chosenRenderer()
{
    const char* choice = std::getenv("TUBEOFF_RENDERER");
    // The match is exact and case-sensitive; an unset variable or any other text, such as
    // "Reference", selects the fast renderer.
    if (choice != nullptr && std::strcmp(choice, "reference") == 0) return tubeoff::Renderer::Reference;
    return tubeoff::Renderer::Fast;
}

}  // namespace

extern "C" std::int32_t __cdecl vxDLLGetEffInfo(void* info)
{
    if (info == nullptr) return 1;
    auto* record = static_cast<std::uint8_t*>(info);
    for (const tubeoff::effinfo::TextField& field : tubeoff::effinfo::kTextFields) {
        // The capacity includes the terminating zero, which keeps each text inside its own field:
        // the name, 20 bytes from 45, ends at 64, just before the description at 65.
        LoadStringA(GetKESTRAInstance(), field.resourceId, reinterpret_cast<LPSTR>(record + field.offset),
                    field.capacity);
    }
    tubeoff::effinfo::writeSettings(record);
    return 1;
}

extern "C" std::int32_t __cdecl vxDLLApplyEffect(std::int32_t applyFlag, const void* params)
{
    // This test must come before params is used, since a call with flag 0 need not supply a
    // record.
    if (applyFlag == 0) return 1;
    const tubeoff::module::ApplyRecord r = tubeoff::module::readApplyRecord(static_cast<const std::uint8_t*>(params));
    // The record holds only the address of the frame description, so the width takes a second
    // read; it is the whole frame's, while r.width is the working rectangle's.
    const std::int32_t frameWidth = tubeoff::module::readFrameWidth(pointerAt(r.frameHeader));
    const tubeoff::WorkArea work = tubeoff::makeWorkArea(pointerAt(r.output), pointerAt(r.sourceA),
                                                         pointerAt(r.sourceB), frameWidth, r.originX,
                                                         r.originY, r.width, r.height);
    const tubeoff::Renderer renderer = chosenRenderer();
    tubeoff::renderFrame(work, r.progress, renderer);  // under the default floating-point mode, whatever the host set
    return 1;
}
