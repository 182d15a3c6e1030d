/*
 * Treats a pane as a run of filled slots that the first empty one closes; clearing writes the zero
 * size and type at which counting stops.
 */
#include "image/slot_table.h"

#include <utility>

namespace tarnwick
{

bool IsEmptySlot(const SlotRecord& slot)
{
    return slot.header.size == 0 && slot.header.type == 0;
}

void ClearSlot(SlotRecord& slot)
{
    slot.header = BlockHeader{};
    // Spaces, not the NULs of a default header: a cleared slot is empty yet unequal to a fresh
    // SlotRecord.
    slot.header.title.fill(' ');
    slot.data.clear();
}

void ClearBlock(SlotTable& table, Pane sec, int index)
{
    ClearSlot(table.slot(sec, index));
}

int CountSlots(const PaneSlots& slots)
{
    int count = 0;
    while (count < kMaxEntries && !IsEmptySlot(slots[static_cast<std::size_t>(count)]))
        ++count;
    return count;
}

int CountSlots(const SlotTable& table, Pane slotnum)
{
    return CountSlots(table.pane(slotnum));
}

std::int32_t GetSize(const SlotTable& table, Pane section)
{
    std::int32_t total = 0;
    // Unlike CountSlots, this does not stop at an empty slot.
    for (const SlotRecord& slot : table.pane(section))
        total += slot.header.size;
    return total;
}

void SwapSlots(SlotRecord& a, SlotRecord& b)
{
    std::swap(a.header, b.header);
    a.data.swap(b.data);
}

} // namespace tarnwick
