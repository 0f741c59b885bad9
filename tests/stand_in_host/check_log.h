#pragma once
// One line per check on standard output: "ok   what" or "FAIL what: detail". The test
// host exits non-zero when any check failed.
#include <cstdio>
#include <string>

namespace tubeoff::host {

class CheckLog {
public:
    bool check(bool ok, const std::string& what, const std::string& detail = {})
    {
        if (ok) {
            std::printf("ok   %s\n", what.c_str());
        } else {
            ++failures_;
            std::printf("FAIL %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
        }
        std::fflush(stdout);
        return ok;
    }

    int failures() const { return failures_; }

private:
    int failures_ = 0;
};

}  // namespace tubeoff::host
