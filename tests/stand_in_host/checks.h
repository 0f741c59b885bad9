#pragma once
// The groups of checks the test host runs against the real module, each printing one
// line per check. A group name on the command line selects it; none selects all.
#include "check_log.h"
#include "module.h"

namespace tubeoff::host {

// Exports by name and ordinal, the export table, the entry routine.
void checkExports(CheckLog& log);
// The effect-information record, byte for byte.
void checkEffInfo(CheckLog& log, const LoadedModule& module);
// The module's version resource.
void checkVersion(CheckLog& log, const LoadedModule& module);
// The apply record, end copies, dark fill, empty rectangles, untouched bytes.
void checkApply(CheckLog& log, const LoadedModule& module);
// Which renderer draws each boundary progress value, seen in the output.
void checkTimeline(CheckLog& log, const LoadedModule& module);
// The caller's MXCSR and x87 control word survive both exports and do not change the output.
void checkFloatModes(CheckLog& log, const LoadedModule& module);

}  // namespace tubeoff::host
