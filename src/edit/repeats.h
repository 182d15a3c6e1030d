// A copy into the destination of a save it already holds: the rule both
// front ends use to find it, and to put the copy in the place of the one
// there instead.
#pragma once

#include "image/slot_table.h"

#include <cstdint>
#include <vector>

namespace tarnwick
{

// An entry that repeats a save (title and type) held on an earlier line.
struct Repeat
{
    int line = -1; // the copy
    int held = -1; // the first line before it that holds the same save
    bool sameBytes = false;
    std::int64_t frames = 0; // the copy's play time minus the held one's
};

// For each of lines, in their order, the repeat it makes; lines that
// repeat nothing are left out.
std::vector<Repeat> FindRepeats(const PaneSlots& dest, const std::vector<int>& lines);

// Every line of pane that holds the same save as the entry on line k, k
// among them, in line order.
std::vector<int> LinesOfSave(const PaneSlots& pane, int k);
// Every line of pane that holds the same save as entry, in line order.
std::vector<int> LinesOfSaveIn(const PaneSlots& pane, const SlotRecord& entry);

// The copy takes the held entry's place and its own line goes: the save is
// then held once, where it stood. False, changing nothing, when the repeat
// no longer stands in dest as found.
bool ReplaceHeld(PaneSlots& dest, const Repeat& repeat);

} // namespace tarnwick
