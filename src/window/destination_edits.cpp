#include "window/destination_edits.h"

#include "window/pane_lists.h"

#include <algorithm>
#include <functional>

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

SlotSet SetOf(const ListBox& list)
{
    SlotSet set;
    for (const int k : list.SelectedIndices())
    {
        if (k >= 0 && k < kSlotsPerPane)
            set.set(static_cast<std::size_t>(k));
    }
    return set;
}

std::vector<int> LinesOf(const SlotSet& set)
{
    std::vector<int> lines;
    for (int k = 0; k < kSlotsPerPane; ++k)
    {
        if (set.test(static_cast<std::size_t>(k)))
            lines.push_back(k);
    }
    return lines;
}

// Where the current line stands among the selected ones.
int RankOfCurrent(const ListBox& list)
{
    const std::vector<int> selected = list.SelectedIndices();
    const auto at = std::find(selected.begin(), selected.end(), list.ListIndex());
    return at == selected.end() ? 0 : static_cast<int>(at - selected.begin());
}

// Selects the lines the entries went to, the current line staying with its
// entry.
void Reselect(ListBox& list, const SlotSet& after, int rank)
{
    const std::vector<int> lines = LinesOf(after);
    if (lines.empty())
        return;
    SelectLines(
        list, lines,
        lines[static_cast<std::size_t>(std::clamp(rank, 0, static_cast<int>(lines.size()) - 1))]);
}

// Moves the selected destination lines by move and keeps them selected.
void MoveSelected(SlotTable& table, EditControls& c,
                  const std::function<SlotSet(PaneSlots&, const SlotSet&)>& move)
{
    const SlotSet set = SetOf(c.slist2);
    if (set.none() || !InStep(table, kDest, c.slist2))
        return;
    const int rank = RankOfCurrent(c.slist2);
    const SlotSet after = move(table.pane(kDest), set);
    if (after == set)
        return;
    RefreshDestination(table, c);
    Reselect(c.slist2, after, rank);
}

} // namespace

void CopyEntry(SlotTable& table, EditControls& c)
{
    const SlotSet set = SetOf(c.slist1);
    if (set.none() || !InStep(table, Pane::Source, c.slist1) || !InStep(table, kDest, c.slist2))
        return;
    const CopiesResult result = AppendCopies(table.pane(kDest), table.pane(Pane::Source), set);
    if (result.copied > 0)
        RefreshDestination(table, c);
    if (result.refused.empty())
        return;
    // One line refused gets the copy's own text alone.
    c.messages.Show(set.count() == 1
                        ? std::string(CopyRefusalMessage(result.refused.front().second))
                        : CopiesRefusedMessage(table.pane(Pane::Source), result.refused),
                    Buttons::Ok);
}

void DeleteEntry(SlotTable& table, EditControls& c)
{
    const SlotSet set = SetOf(c.slist2);
    if (set.none() || !InStep(table, kDest, c.slist2))
        return;
    const int k = LinesOf(set).front();
    if (RemoveEntries(table.pane(kDest), set) == 0)
        return;
    RefreshDestination(table, c);
    c.List3.Clear();
    const int m = c.slist2.ListCount();
    // The entry that moved into the first gap, else the new last one (-1 when none).
    c.slist2.SetListIndex(k > m - 1 ? m - 1 : k);
}

void MoveUp(SlotTable& table, EditControls& c)
{
    MoveSelected(table, c, &MoveEntriesUp);
}

void MoveDown(SlotTable& table, EditControls& c)
{
    MoveSelected(table, c, &MoveEntriesDown);
}

void MoveToGap(SlotTable& table, EditControls& c, int gap)
{
    MoveSelected(table, c,
                 [gap](PaneSlots& dest, const SlotSet& set)
                 { return MoveEntriesTo(dest, set, gap); });
}

void SelectLines(ListBox& list, std::vector<int> lines, int current)
{
    std::sort(lines.begin(), lines.end());
    if (lines.size() == 1)
        list.SetListIndex(lines.front());
    else if (!lines.empty())
        list.SetSelectedIndices(lines, std::find(lines.begin(), lines.end(), current) != lines.end()
                                           ? current
                                           : lines.front());
}

bool CanMoveUp(const ListBox& slist2)
{
    const std::vector<int> lines = slist2.SelectedIndices();
    // Only a run from the top stays where it is.
    return !lines.empty() && lines.back() != static_cast<int>(lines.size()) - 1;
}

bool CanMoveDown(const ListBox& slist2)
{
    const std::vector<int> lines = slist2.SelectedIndices();
    const int n = slist2.ListCount();
    return !lines.empty() && lines.front() != n - static_cast<int>(lines.size());
}

} // namespace tarnwick
