// The five detail lines of one entry.
#pragma once

#include "display/controls.h"
#include "image/slot_table.h"

#include <array>
#include <cstdint>
#include <string>

namespace tarnwick
{

// How many lines DispStats shows of an entry.
inline constexpr int kDetailLines = 5;

// The name of a block type as the details show it; "Unknown" outside 0 to 2.
const char* TypeName(std::int16_t type);

std::string PadZeros(std::int64_t value, int width);

// hh:mm:ss of a frame count at 60 frames a second; hours are never cut.
std::string PlayTime(std::int64_t frames);

// The five detail lines of one slot's entry.
std::array<std::string, kDetailLines> DetailLines(const SlotRecord& slot);

// Fills tar with the details of slot subind; does nothing for -1.
void DispStats(const SlotTable& table, Pane ind, int subind, ListBox& tar);

// The Click of an entry list: clear the details list, then show the selection.
void ShowSelectedDetails(const SlotTable& table, Pane pane, const ListBox& entries,
                         ListBox& details);

} // namespace tarnwick
