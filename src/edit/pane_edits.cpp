#include "edit/pane_edits.h"

#include "display/listing.h"

namespace tarnwick
{

namespace
{

SlotRecord& At(PaneSlots& slots, int index)
{
    return slots[static_cast<std::size_t>(index)];
}

bool IsEntry(const PaneSlots& slots, int k)
{
    return k >= 0 && k < CountSlots(slots);
}

} // namespace

CopyRefusal CheckCopy(int destCount, std::string_view lineText)
{
    if (destCount >= kMaxEntries)
        return CopyRefusal::Limit;
    if (lineText == "CFG")
        return CopyRefusal::Cfg;
    return CopyRefusal::None;
}

CopyRefusal AppendCopy(PaneSlots& dest, const SlotRecord& entry)
{
    const int n = CountSlots(dest);
    const CopyRefusal refusal = CheckCopy(n, TitleText(entry.header));
    if (refusal == CopyRefusal::None)
        At(dest, n) = entry;
    return refusal;
}

bool RemoveEntry(PaneSlots& dest, int k)
{
    if (!IsEntry(dest, k))
        return false;
    const int n = CountSlots(dest);
    for (int i = k; i <= n - 2; ++i)
        At(dest, i) = At(dest, i + 1);
    ClearSlot(At(dest, n - 1));
    return true;
}

bool MoveEntryUp(PaneSlots& dest, int k)
{
    if (k <= 0 || !IsEntry(dest, k))
        return false;
    SwapSlots(At(dest, k - 1), At(dest, k));
    return true;
}

bool MoveEntryDown(PaneSlots& dest, int k)
{
    if (!IsEntry(dest, k) || !IsEntry(dest, k + 1))
        return false;
    SwapSlots(At(dest, k), At(dest, k + 1));
    return true;
}

bool MoveEntryTo(PaneSlots& dest, int from, int to)
{
    if (!IsEntry(dest, from) || !IsEntry(dest, to))
        return false;
    for (int k = from; k > to; --k)
        MoveEntryUp(dest, k);
    for (int k = from; k < to; ++k)
        MoveEntryDown(dest, k);
    return true;
}

} // namespace tarnwick
