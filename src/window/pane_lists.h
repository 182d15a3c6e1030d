// The window's entry lists, details lists and statistics label, filled from
// the lines the core makes of a pane.
#pragma once

#include "image/slot_table.h"
#include "window/controls.h"

namespace tarnwick
{

// Rebuilds con from the pane; for the destination also rewrites ldeststats.
void refreshlisting(const SlotTable& table, Pane slotnum, ListBox& con, Label& ldeststats);

// Fills tar with the details of slot subind; does nothing for -1.
void DispStats(const SlotTable& table, Pane ind, int subind, ListBox& tar);

// The Click of an entry list: clear the details list, then show the selection.
void ShowSelectedDetails(const SlotTable& table, Pane pane, const ListBox& entries,
                         ListBox& details);

} // namespace tarnwick
