#include "display/listing.h"

#include <algorithm>
#include <cstdint>

namespace tarnwick
{

namespace
{

constexpr std::int64_t kImageBytes = 65536;

} // namespace

DestStats ComputeDestStats(const SlotTable& table)
{
    DestStats s;
    s.used = GetSize(table, Pane::Destination);
    // Goes negative once used passes kDestCapacity, and the percentage then passes 100. With used
    // at 0, 5734000 / 65536 floors to 87, which shows as 13%.
    s.freeBytes = kDestCapacity - s.used;
    // Share of the whole image that is not free, rounded up.
    s.percent = 100 - FloorDiv(s.freeBytes * 100, kImageBytes);
    s.freeSlots = kMaxEntries - CountSlots(table, Pane::Destination);
    return s;
}

std::string DestStatsText(const SlotTable& table)
{
    const DestStats s = ComputeDestStats(table);
    return "Free Space=" + std::to_string(s.freeBytes) + "bytes\r\n" +
           "Used Space=" + std::to_string(s.used) + " (" + std::to_string(s.percent) + "%)\r\n" +
           "Free Slots=" + std::to_string(s.freeSlots) + "/" + std::to_string(kMaxEntries);
}

std::vector<std::string_view> ListingLines(const PaneSlots& slots)
{
    // The count stops at the first empty slot and never goes past slot 39.
    const int entries = CountSlots(slots);
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(entries));
    for (int k = 0; k < entries; ++k)
        lines.push_back(ListedTitle(At(slots, k).header));
    return lines;
}

} // namespace tarnwick
