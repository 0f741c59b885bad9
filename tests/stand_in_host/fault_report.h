#pragma once
// A fault inside the module (a guard page touched, a read-only record written) ends the
// test host with a line that says what it was doing and which address was touched,
// instead of a silent crash under the Windows loader.
#include <string>

namespace tubeoff::host {

void installFaultReport();

// What the host is doing now, named in the report if a fault ends it.
void setActivity(const std::string& activity);

}  // namespace tubeoff::host
