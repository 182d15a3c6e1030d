// Pane listing and destination statistics.
#pragma once

#include "image/compare.h"
#include "image/slot_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

inline constexpr std::int32_t kDestCapacity = 57340; // 0xDFFC

// Integer division rounded toward negative infinity; b must not be 0.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// How a front end shows an entry's title in its messages.
using TitleForm = std::string (*)(const BlockHeader& header);

// The figures behind the destination statistics.
struct DestStats
{
    std::int64_t freeBytes = 0; // against kDestCapacity; negative when over
    std::int64_t used = 0;      // GetSize of the destination
    std::int64_t percent = 0;   // share of the whole image that is not free
    int freeSlots = 0;          // of kMaxEntries
};

DestStats ComputeDestStats(const SlotTable& table);

// The three statistics lines, joined by CR LF.
std::string DestStatsText(const SlotTable& table);

// The entry list's lines of a pane: line k is slot k's title, up to the
// first empty slot. The lines are the titles' own bytes, so they hold while
// slots is left as it is.
std::vector<std::string_view> ListingLines(const PaneSlots& slots);

} // namespace tarnwick
