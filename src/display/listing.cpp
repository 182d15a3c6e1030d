#include "display/listing.h"

#include <algorithm>
#include <cstdint>

namespace tarnwick
{

namespace
{

constexpr std::int64_t kImageBytes = 65536;

} // namespace

std::string TitleText(const BlockHeader& header)
{
    const auto end = std::find(header.title.begin(), header.title.end(), std::uint8_t{0});
    return std::string(header.title.begin(), end);
}

std::string DestStatsText(const SlotTable& table)
{
    const std::int64_t used = GetSize(table, Pane::Destination);
    const std::int64_t freeBytes = kDestCapacity - used;
    // Share of the whole image that is not free, rounded up.
    const std::int64_t percent = 100 - FloorDiv(freeBytes * 100, kImageBytes);
    const int freeSlots = kMaxEntries - CountSlots(table, Pane::Destination);
    return "Free Space=" + std::to_string(freeBytes) + "bytes\r\n" +
           "Used Space=" + std::to_string(used) + " (" + std::to_string(percent) + "%)\r\n" +
           "Free Slots=" + std::to_string(freeSlots) + "/" + std::to_string(kMaxEntries);
}

void refreshlisting(const SlotTable& table, Pane slotnum, ListBox& con, Label& ldeststats)
{
    if (slotnum == Pane::Destination)
        ldeststats.SetCaption(DestStatsText(table));
    con.Clear();
    // The count stops at the first empty slot and never goes past slot 39.
    const int entries = CountSlots(table, slotnum);
    for (int k = 0; k < entries; ++k)
        con.AddItem(TitleText(table.slot(slotnum, k).header));
}

} // namespace tarnwick
