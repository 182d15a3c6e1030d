// Pane listing and destination statistics.
#pragma once

#include "display/controls.h"
#include "image/slot_table.h"

#include <string>

namespace tarnwick
{

inline constexpr std::int32_t kDestCapacity = 57340; // 0xDFFC

// A title as listed: its bytes up to the first NUL.
std::string TitleText(const BlockHeader& header);

// The three statistics lines, joined by CR LF.
std::string DestStatsText(const SlotTable& table);

// Rebuilds con from the pane; for the destination also rewrites ldeststats.
void refreshlisting(const SlotTable& table, Pane slotnum, ListBox& con, Label& ldeststats);

} // namespace tarnwick
