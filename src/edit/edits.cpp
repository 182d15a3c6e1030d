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

} // namespace

CopyRefusal CheckCopy(int destCount, std::string_view lineText)
{
    if (destCount >= kMaxEntries)
        return CopyRefusal::Limit;
    if (lineText == "CFG")
        return CopyRefusal::Cfg;
    return CopyRefusal::None;
}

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
    if (s < 0)
        return;
    if (const CopyRefusal refusal = CheckCopy(CountSlots(table, kDest), c.slist1.Text());
        refusal != CopyRefusal::None)
    {
        c.messages.Show(CopyRefusalMessage(refusal), Buttons::Ok);
        return;
    }
    const int n = c.slist2.ListCount();
    // Lists out of step with the table must not write past slot 39.
    if (s >= kSlotsPerPane || n >= kMaxEntries)
        return;
    table.slot(kDest, n) = table.slot(Pane::Source, s);
    RefreshDestination(table, c);
}

void DeleteEntry(SlotTable& table, EditControls& c)
{
    const int k = c.slist2.ListIndex();
    if (k < 0)
        return;
    const int n = c.slist2.ListCount();
    if (k >= n || n > kSlotsPerPane)
        return;
    for (int i = k; i <= n - 2; ++i)
        table.slot(kDest, i) = table.slot(kDest, i + 1);
    ClearBlock(table, kDest, n - 1);
    RefreshDestination(table, c);
    c.List3.Clear();
    const int m = c.slist2.ListCount();
    // The entry that moved into the gap, else the new last one (-1 when none).
    c.slist2.SetListIndex(k > m - 1 ? m - 1 : k);
}

void MoveUp(SlotTable& table, EditControls& c)
{
    const int k = c.slist2.ListIndex();
    if (k <= 0 || k >= kSlotsPerPane)
        return;
    SwapSlots(table.slot(kDest, k - 1), table.slot(kDest, k));
    RefreshDestination(table, c);
    c.slist2.SetListIndex(k - 1);
}

void MoveDown(SlotTable& table, EditControls& c)
{
    const int k = c.slist2.ListIndex();
    const int n = c.slist2.ListCount();
    // k + 1 >= n covers the last line and a selection beyond the list.
    if (k < 0 || k + 1 >= n || k + 1 >= kSlotsPerPane)
        return;
    SwapSlots(table.slot(kDest, k), table.slot(kDest, k + 1));
    RefreshDestination(table, c);
    c.slist2.SetListIndex(k + 1);
}

} // namespace tarnwick
