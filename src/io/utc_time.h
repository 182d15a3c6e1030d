// Moments in UTC, as names and messages carry them.
#pragma once

#include <cstdint>
#include <optional>

namespace tarnwick
{

// A moment in UTC, as written in names and shown to the user.
struct UtcTime
{
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

UtcTime UtcOf(std::int64_t seconds); // seconds since 1970
// Seconds since 1970; none for a time that names no moment (month 13,
// February 30, second 60).
std::optional<std::int64_t> SecondsOf(const UtcTime& time);

} // namespace tarnwick
