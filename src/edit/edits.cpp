#include "edit/edits.h"

#include "display/listing.h"

namespace tarnwick
{

namespace
{

constexpr Pane kDest = Pane::Destination;

void RefreshDestination(const SlotTable& table, EditControls& c)
{
    refreshlisting(table, kDest, c.slist2, c.ldeststats);
}

// A list out of step with its pane would take an edit to the wrong slots.
bool InStep(const SlotTable& table, Pane pane, const ListBox& list)
{
    return list.ListCount() == CountSlots(table, pane);
}

} // namespace

const char* CopyRefusalMessage(CopyRefusal refusal)
{
    switch (refusal)
    {
    case CopyRefusal::Limit:
        return kLimitMessage;
    case CopyRefusal::Cfg:
        return kCfgMessage;
    case CopyRefusal::None:
        break;
    }
    return nullptr;
}

void CopyEntry(SlotTable& table, EditControls& c)
{
    const int s = c.slist1.ListIndex();
    if (s < 0 || s >= kSlotsPerPane || !InStep(table, Pane::Source, c.slist1) ||
        !InStep(table, kDest, c.slist2))
        return;
    // The line's text is the entry's title up to its first NUL.
    if (const CopyRefusal refusal = AppendCopy(table.pane(kDest), table.slot(Pane::Source, s));
        refusal != CopyRefusal::None)
    {
        c.messages.Show(CopyRefusalMessage(refusal), Buttons::Ok);
        return;
    }
    RefreshDestination(table, c);
}

void DeleteEntry(SlotTable& table, EditControls& c)
{
    const int k = c.slist2.ListIndex();
    if (!InStep(table, kDest, c.slist2) || !RemoveEntry(table.pane(kDest), k))
        return;
    RefreshDestination(table, c);
    c.List3.Clear();
    const int m = c.slist2.ListCount();
    // The entry that moved into the gap, else the new last one (-1 when none).
    c.slist2.SetListIndex(k > m - 1 ? m - 1 : k);
}

void MoveUp(SlotTable& table, EditControls& c)
{
    const int k = c.slist2.ListIndex();
    if (!InStep(table, kDest, c.slist2) || !MoveEntryUp(table.pane(kDest), k))
        return;
    RefreshDestination(table, c);
    c.slist2.SetListIndex(k - 1);
}

void MoveDown(SlotTable& table, EditControls& c)
{
    const int k = c.slist2.ListIndex();
    if (!InStep(table, kDest, c.slist2) || !MoveEntryDown(table.pane(kDest), k))
        return;
    RefreshDestination(table, c);
    c.slist2.SetListIndex(k + 1);
}

// Works on the current line alone, unlike MoveToGap, and target is the line the entry ends on, not
// a gap between lines.
void MoveTo(SlotTable& table, EditControls& c, int target)
{
    const int k = c.slist2.ListIndex();
    if (k == target || !InStep(table, kDest, c.slist2) ||
        !MoveEntryTo(table.pane(kDest), k, target))
        return;
    RefreshDestination(table, c);
    c.slist2.SetListIndex(target);
}

} // namespace tarnwick
