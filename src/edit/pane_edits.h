// The destination edits as rules on a pane's slots alone, so that every front
// end changes slots the same way.
#pragma once

#include "image/slot_table.h"

#include <bitset>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick
{

// Why a copy is refused, in the order the checks run: a full destination
// refuses even a CFG line.
enum class CopyRefusal
{
    None,
    Limit, // the destination holds 40 entries already
    Cfg,   // the entry's listed title is exactly "CFG"
};

// The copy's rule for an entry listed as lineText going into a destination of
// destCount entries. The line text, not the block's type, decides: exact
// bytes, no trimming.
CopyRefusal CheckCopy(int destCount, std::string_view lineText);

// Appends a copy of entry after the destination's last entry unless the copy
// is refused; the entry's listed title is its line text.
CopyRefusal AppendCopy(PaneSlots& dest, const SlotRecord& entry);

// Removes entry k: the later entries move up one slot and the old last slot
// is emptied. False, changing nothing, when k is no entry.
bool RemoveEntry(PaneSlots& dest, int k);

// Exchanges entry k with the one above or below it. False, changing nothing,
// when there is no such neighbour.
bool MoveEntryUp(PaneSlots& dest, int k);
bool MoveEntryDown(PaneSlots& dest, int k);

// Takes entry from to line to by single moves up or down, so the entries in
// between keep their order. False, changing nothing, when either is no entry.
bool MoveEntryTo(PaneSlots& dest, int from, int to);

// Slots of one pane, as the lines selected in its list. A slot that holds
// no entry counts for nothing in an edit.
using SlotSet = std::bitset<kSlotsPerPane>;

// The entries of source in set appended to dest in slot order, each under
// the copy's rule; those refused stay out and the rest are copied.
struct CopiesResult
{
    int copied = 0;
    std::vector<std::pair<int, CopyRefusal>> refused; // source slot, why
};
CopiesResult AppendCopies(PaneSlots& dest, const PaneSlots& source, const SlotSet& set);

// Removes the entries in set, the later ones closing up; how many it removed.
int RemoveEntries(PaneSlots& dest, const SlotSet& set);

// Moves each entry of set one line up (down) past the entry that is not in
// set; one already at the top (bottom), or against such a one, stays. The
// set's lines afterwards.
SlotSet MoveEntriesUp(PaneSlots& dest, const SlotSet& set);
SlotSet MoveEntriesDown(PaneSlots& dest, const SlotSet& set);

// Takes the entries of set, in their order, to stand together in the gap
// before the entry on line gap (the entry count for the end); the others keep
// their order. The set's lines afterwards.
SlotSet MoveEntriesTo(PaneSlots& dest, const SlotSet& set, int gap);

// Where the entries on lines of before stand in after, the same pane read
// again: for each line, the entry that is the same byte for byte, else the
// nearest of the same title and type (a save the emulator wrote anew), else
// -1. No line of after is given twice.
std::vector<int> FindEntries(const PaneSlots& before, const std::vector<int>& lines,
                             const PaneSlots& after);

} // namespace tarnwick
