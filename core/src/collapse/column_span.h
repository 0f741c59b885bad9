#pragma once
// The whole columns x of a row that satisfy lo <= x <= hi, found once per row with the
// very comparisons the per-pixel rules make (x converted exactly to a double). A first
// guess comes from truncating the edge (an SSE2 conversion; the library's ceil and floor
// would switch the x87 rounding mode), and the comparisons settle it.
#include <cstdint>

namespace tubeoff {

// Columns begin .. end - 1; empty when begin >= end.
struct ColumnSpan {
    std::int32_t begin;
    std::int32_t end;

    bool empty() const { return begin >= end; }
};

// Smallest x in 0 .. count - 1 with lo <= x, or count when there is none (also for NaN).
inline std::int32_t firstColumnAtOrAbove(double lo, std::int32_t count)
{
    if (count <= 0) return 0;
    if (lo <= 0.0) return 0;
    const std::int32_t last = count - 1;
    if (!(lo <= static_cast<double>(last))) return count;  // beyond the row, or NaN
    // 0 < lo <= last: the truncation is a whole number in 0 .. last, safe to convert; the
    // loops move it to the first column the comparison accepts.
    auto x = static_cast<std::int32_t>(lo);
    while (x > 0 && lo <= static_cast<double>(x - 1)) --x;
    while (x < last && !(lo <= static_cast<double>(x))) ++x;
    return x;
}

// Largest x in 0 .. count - 1 with x <= hi, or -1 when there is none (also for NaN).
inline std::int32_t lastColumnAtOrBelow(double hi, std::int32_t count)
{
    if (count <= 0) return -1;
    const std::int32_t last = count - 1;
    if (hi >= static_cast<double>(last)) return last;
    if (!(hi >= 0.0)) return -1;  // before the row, or NaN
    // 0 <= hi < last: the truncation is floor(hi), a whole number in 0 .. last - 1.
    auto x = static_cast<std::int32_t>(hi);
    while (x < last && static_cast<double>(x + 1) <= hi) ++x;
    while (x >= 0 && !(static_cast<double>(x) <= hi)) --x;
    return x;
}

// Columns x in 0 .. count - 1 with lo <= x && x <= hi.
inline ColumnSpan columnsWithin(double lo, double hi, std::int32_t count)
{
    const std::int32_t begin = firstColumnAtOrAbove(lo, count);
    const std::int32_t end = lastColumnAtOrBelow(hi, count) + 1;
    return begin < end ? ColumnSpan{begin, end} : ColumnSpan{0, 0};
}

}  // namespace tubeoff
