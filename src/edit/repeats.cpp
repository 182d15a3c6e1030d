/*
 * Finds entries that repeat a save on an earlier line by scanning the pane's entries, and can
 * overwrite the earlier entry with the repeat.
 */
#include "edit/repeats.h"

#include "edit/pane_edits.h"
#include "image/compare.h"

namespace tarnwick
{

std::vector<int> LinesOfSaveIn(const PaneSlots& pane, const SlotRecord& entry)
{
    std::vector<int> lines;
    const int count = CountSlots(pane);
    for (int j = 0; j < count; ++j)
    {
        if (SameSave(At(pane, j), entry))
            lines.push_back(j);
    }
    return lines;
}

std::vector<int> LinesOfSave(const PaneSlots& pane, int k)
{
    if (k < 0 || k >= CountSlots(pane))
        return {};
    return LinesOfSaveIn(pane, At(pane, k));
}

std::vector<Repeat> FindRepeats(const PaneSlots& dest, const std::vector<int>& lines)
{
    std::vector<Repeat> repeats;
    for (const int k : lines)
    {
        const std::vector<int> same = LinesOfSave(dest, k);
        if (same.empty() || same.front() == k)
            continue;
        const SlotRecord& copy = At(dest, k);
        const SlotRecord& held = At(dest, same.front());
        repeats.push_back(
            {k, same.front(), copy == held, std::int64_t{copy.header.frames} - held.header.frames});
    }
    return repeats;
}

bool ReplaceHeld(PaneSlots& dest, const Repeat& repeat)
{
    const int count = CountSlots(dest);
    if (repeat.held < 0 || repeat.line <= repeat.held || repeat.line >= count ||
        !SameSave(At(dest, repeat.line), At(dest, repeat.held)))
        return false;
    At(dest, repeat.held) = At(dest, repeat.line);
    // Only lines after repeat.line move up, so the held line, being before it, stays put; any
    // other Repeat pointing past the removed line is now one too high.
    return RemoveEntry(dest, repeat.line);
}

} // namespace tarnwick
