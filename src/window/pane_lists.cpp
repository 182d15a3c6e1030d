/*
 * Fills list and label controls from the text made of the slot table, clearing each list first so
 * that lines of an earlier filling don't pile up.
 */
#include "window/pane_lists.h"

#include "display/details.h"
#include "display/listing.h"

namespace tarnwick
{

void refreshlisting(const SlotTable& table, Pane slotnum, ListBox& con, Label& ldeststats)
{
    if (slotnum == Pane::Destination)
        ldeststats.SetCaption(DestStatsText(table));
    con.Clear();
    for (const std::string_view line : ListingLines(table.pane(slotnum)))
        con.AddItem(line);
}

void DispStats(const SlotTable& table, Pane ind, int subind, ListBox& tar)
{
    // -1 is no selection; nothing else out of range reaches a slot either.
    if (subind < 0 || subind >= kSlotsPerPane)
        return;
    tar.Clear();
    for (const std::string& line : DetailLines(table.slot(ind, subind)))
        tar.AddItem(line);
}

void ShowSelectedDetails(const SlotTable& table, Pane pane, const ListBox& entries,
                         ListBox& details)
{
    // DispStats returns before its own Clear when ListIndex is -1, so without this line the
    // details of the last selection would stay.
    details.Clear();
    DispStats(table, pane, entries.ListIndex(), details);
}

} // namespace tarnwick
