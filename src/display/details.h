// The five detail lines of one entry.
#pragma once

#include "image/slot_table.h"

#include <array>
#include <cstdint>
#include <string>

namespace tarnwick
{

// How many detail lines an entry has.
inline constexpr int kDetailLines = 5;

// The name of a block type as the details show it; "Unknown" outside 0 to 2.
const char* TypeName(std::int16_t type);

std::string PadZeros(std::int64_t value, int width);

// hh:mm:ss of a frame count at 60 frames a second; hours are never cut.
std::string PlayTime(std::int64_t frames);

// The five detail lines of one slot's entry.
std::array<std::string, kDetailLines> DetailLines(const SlotRecord& slot);

} // namespace tarnwick
