// Moments in UTC, counted the same on every system.
#include "io/utc_time.h"

#include <chrono>

namespace tarnwick
{

// Converts between a count of seconds and calendar fields, in both directions by way of a whole
// day plus the time within it. The day is rounded down, not towards zero, so moments before 1970
// keep a clock that is not negative: -1 becomes 1969-12-31 23:59:59.
UtcTime UtcOf(std::int64_t seconds)
{
    using namespace std::chrono;
    const sys_seconds moment{std::chrono::seconds(seconds)};
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss clock{moment - day};
    return {static_cast<int>(date.year()),
            static_cast<int>(unsigned(date.month())),
            static_cast<int>(unsigned(date.day())),
            static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.seconds().count())};
}

std::optional<std::int64_t> SecondsOf(const UtcTime& time)
{
    using namespace std::chrono;
    const year_month_day date{year(time.year), month(static_cast<unsigned>(time.month)),
                              day(static_cast<unsigned>(time.day))};
    const bool inDay = time.hour >= 0 && time.hour < 24 && time.minute >= 0 && time.minute < 60 &&
                       time.second >= 0 && time.second < 60;
    // Asked before the sum below, because sys_days accepts a day past the month's end and carries
    // it over: February 30 of 2023 would become March 2.
    if (!date.ok() || !inDay || time.month < 1 || time.day < 1)
        return std::nullopt;
    const sys_seconds moment = sys_days(date) + hours(time.hour) + minutes(time.minute) +
                               std::chrono::seconds(time.second);
    return moment.time_since_epoch().count();
}

} // namespace tarnwick
