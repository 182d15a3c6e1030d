/*
 * Edits the entries of a pane, which are taken to fill slots 0 to CountSlots - 1 without a gap;
 * removals close up and clear the slots left over, so that this stays true. Single-entry edits
 * check their line numbers and return false, changing nothing, when one is no entry. The edits of
 * a set work on all its lines in one pass, and the moves return where the set now stands so that a
 * selection can follow it. FindEntries does the same for lines across a change it did not make
 * itself.
 */
#include "edit/pane_edits.h"

#include "image/compare.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace tarnwick
{

namespace
{

bool IsEntry(const PaneSlots& slots, int k)
{
    return k >= 0 && k < CountSlots(slots);
}

} // namespace

// The limit is judged first, so a full destination answers Limit even for a "CFG" entry. With 39
// entries a copy still passes, with 40 it does not. The title must match exactly: "cfg" is let
// through.
CopyRefusal CheckCopy(int destCount, std::string_view lineText)
{
    if (destCount >= kMaxEntries)
        return CopyRefusal::Limit;
    if (lineText == "CFG")
        return CopyRefusal::Cfg;
    return CopyRefusal::None;
}

// The count is also the index of the first free slot, and the limit check keeps it within the
// entries' range before it is used.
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
    // Moved, not copied: no body is rewritten in place (see EditHistory::Watch).
    for (int i = k; i <= n - 2; ++i)
        At(dest, i) = std::move(At(dest, i + 1));
    // The last slot has been moved from, or is the removed entry itself when k was the last line
    // and the loop did not run. Of 5 entries with k = 1, slots 2 to 4 move to 1 to 3 and slot 4 is
    // cleared.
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
    // The second test keeps the last entry from trading places with the empty slot after it.
    if (!IsEntry(dest, k) || !IsEntry(dest, k + 1))
        return false;
    SwapSlots(At(dest, k), At(dest, k + 1));
    return true;
}

bool MoveEntryTo(PaneSlots& dest, int from, int to)
{
    if (!IsEntry(dest, from) || !IsEntry(dest, to))
        return false;
    // At most one of the two loops runs. Neighbour swaps keep the other entries in order: from 1
    // to 4, the entries at 2, 3 and 4 each go up one line. Equal lines succeed without a change.
    for (int k = from; k > to; --k)
        MoveEntryUp(dest, k);
    for (int k = from; k < to; ++k)
        MoveEntryDown(dest, k);
    return true;
}

CopiesResult AppendCopies(PaneSlots& dest, const PaneSlots& source, const SlotSet& set)
{
    CopiesResult result;
    const int n = CountSlots(source);
    for (int s = 0; s < n; ++s)
    {
        if (!set.test(static_cast<std::size_t>(s)))
            continue;
        // A refusal does not end the loop: a "CFG" entry is passed over, and once dest is full
        // each further entry of the set is listed with Limit.
        if (const CopyRefusal refusal = AppendCopy(dest, At(source, s));
            refusal != CopyRefusal::None)
            result.refused.emplace_back(s, refusal);
        else
            ++result.copied;
    }
    return result;
}

int RemoveEntries(PaneSlots& dest, const SlotSet& set)
{
    const int n = CountSlots(dest);
    int kept = 0;
    for (int k = 0; k < n; ++k)
    {
        if (set.test(static_cast<std::size_t>(k)))
            continue;
        if (kept != k)
            At(dest, kept) = std::move(At(dest, k));
        ++kept;
    }
    for (int k = kept; k < n; ++k)
        ClearSlot(At(dest, k));
    return n - kept;
}

SlotSet MoveEntriesUp(PaneSlots& dest, const SlotSet& set)
{
    const int n = CountSlots(dest);
    SlotSet after;
    for (int k = 0; k < n; ++k)
    {
        if (!set.test(static_cast<std::size_t>(k)))
            continue;
        // The line above holds an entry of the set that stayed: stay too.
        const bool blocked = k == 0 || after.test(static_cast<std::size_t>(k - 1));
        if (!blocked)
            SwapSlots(At(dest, k - 1), At(dest, k));
        after.set(static_cast<std::size_t>(blocked ? k : k - 1));
    }
    return after;
}

SlotSet MoveEntriesDown(PaneSlots& dest, const SlotSet& set)
{
    const int n = CountSlots(dest);
    SlotSet after;
    // Bottom up, the mirror of MoveEntriesUp. From the top, two set neighbours would be swapped
    // with each other.
    for (int k = n - 1; k >= 0; --k)
    {
        if (!set.test(static_cast<std::size_t>(k)))
            continue;
        const bool blocked = k == n - 1 || after.test(static_cast<std::size_t>(k + 1));
        if (!blocked)
            SwapSlots(At(dest, k), At(dest, k + 1));
        after.set(static_cast<std::size_t>(blocked ? k : k + 1));
    }
    return after;
}

SlotSet MoveEntriesTo(PaneSlots& dest, const SlotSet& set, int gap)
{
    const int n = CountSlots(dest);
    std::vector<SlotRecord> moved;
    std::vector<SlotRecord> others;
    int before = 0; // of the set, above the gap
    for (int k = 0; k < n; ++k)
    {
        SlotRecord& entry = At(dest, k);
        if (set.test(static_cast<std::size_t>(k)))
        {
            moved.push_back(std::move(entry));
            if (k < gap)
                ++before;
        }
        else
            others.push_back(std::move(entry));
    }
    // Clamping keeps the place within others for a gap below 0 or past the end, as before counts
    // only lines that exist.
    const int first = std::clamp(gap, 0, n) - before;
    others.insert(others.begin() + first, std::make_move_iterator(moved.begin()),
                  std::make_move_iterator(moved.end()));
    SlotSet after;
    for (int k = 0; k < n; ++k)
    {
        At(dest, k) = std::move(others[static_cast<std::size_t>(k)]);
        if (k >= first && k < first + static_cast<int>(moved.size()))
            after.set(static_cast<std::size_t>(k));
    }
    return after;
}

// The result runs parallel to lines, with -1 for a line that was no entry or has no match left.
// taken keeps two lines from being given the same entry, and earlier elements of lines choose
// first.
std::vector<int> FindEntries(const PaneSlots& before, const std::vector<int>& lines,
                             const PaneSlots& after)
{
    const int n = CountSlots(after);
    std::vector<bool> taken(static_cast<std::size_t>(n), false);
    std::vector<int> found(lines.size(), -1);
    const auto nearest = [&](int line, const auto& matches)
    {
        int best = -1;
        for (int k = 0; k < n; ++k)
        {
            if (!taken[static_cast<std::size_t>(k)] && matches(At(after, k)) &&
                (best < 0 || std::abs(k - line) < std::abs(best - line)))
                best = k;
        }
        return best;
    };
    // Exact matches first, so that an entry that stayed is not taken by one
    // that only shares its title.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            const int line = lines[i];
            if (found[i] >= 0 || line < 0 || line >= CountSlots(before))
                continue;
            const SlotRecord& entry = At(before, line);
            const int k = pass == 0
                              ? nearest(line, [&](const SlotRecord& e) { return e == entry; })
                              : nearest(line,
                                        [&](const SlotRecord& e) {
                                            // The second pass finds an entry whose bytes have
                                            // changed but whose type and title have not.
                                            return e.header.type == entry.header.type &&
                                                   TitleText(e.header) == TitleText(entry.header);
                                        });
            if (k >= 0)
            {
                found[i] = k;
                taken[static_cast<std::size_t>(k)] = true;
            }
        }
    }
    return found;
}

} // namespace tarnwick
