#pragma once
// Times on the command line, in FFmpeg's duration syntax: [-][HH:]MM:SS[.m...] (minutes
// and seconds of one or two digits, below 60) or [-]S+[.m...][s|ms|us]. Fractions are
// kept to the microsecond, further digits dropped, as FFmpeg's tools do.
#include <cstdint>
#include <optional>
#include <string>

namespace tubeoff::cli {

// The two forms, for messages about a malformed time.
inline constexpr const char* kTimeForms = "[-][HH:]MM:SS[.m...] or [-]S+[.m...][s|ms|us], such as 1:05.5, 2s or 500ms";

// Microseconds; nullopt when text is not a time in either form or lies beyond 10^9 s.
std::optional<std::int64_t> parseTimeMicroseconds(const std::string& text);

// The same in seconds.
std::optional<double> parseTime(const std::string& text);

}  // namespace tubeoff::cli
