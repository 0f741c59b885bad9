#pragma once
// Names of the files and folders a run writes before its output is complete, and the
// removal of those that runs killed before they could clean up (SIGKILL, the
// out-of-memory killer) left behind.
#include <string>

namespace tubeoff::cli {

// ".tubeoff-KIND-HOST-PID-N": a few dozen bytes at most, whatever the output's own name,
// so an output name of any valid length still leaves room. kind is a short word; HOST
// is hostTag(), so a folder shared between machines tells whose run a name is.
std::string temporaryName(const char* kind);

// Eight hex digits standing for this machine's host name.
std::string hostTag();

// Removes from folder the temporary files and folders named as above by runs on this
// machine whose process no longer exists. Errors are ignored: this is tidying, never a
// reason to fail.
void removeLeftovers(const std::string& folder);

}  // namespace tubeoff::cli
