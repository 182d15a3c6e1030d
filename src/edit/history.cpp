/*
 * Keeps undo and redo as steps that hold only changed slots, with current_ as the full copy they
 * are measured against. Record compares two whole panes, while Watch and RecordWatched bracket an
 * edit and compare body storage instead; both ways end in Push. Undo and Redo share Take, which
 * exchanges a step's slots with current_ and hands the step to the other stack. file_ stands apart
 * from the steps and serves only the question of unsaved edits.
 */
#include "edit/history.h"

#include <algorithm>

namespace tarnwick
{

void EditHistory::Start(const PaneSlots& pane)
{
    undo_.clear();
    redo_.clear();
    current_ = pane;
    file_ = pane;
}

void EditHistory::Push(Step step)
{
    // The undone steps hold slots of a pane that this edit has just left behind, so they can no
    // longer be redone.
    redo_.clear();
    undo_.push_back(std::move(step));
    while (undo_.size() > steps_)
        undo_.pop_front();
}

void EditHistory::Record(PaneSlots before, const PaneSlots& now, std::string label)
{
    Step step{std::move(label), {}};
    for (int i = 0; i < kSlotsPerPane; ++i)
    {
        SlotRecord& was = At(before, i);
        if (!(was == At(now, i)))
            step.slots.push_back({i, std::move(was)});
    }
    current_ = now;
    Push(std::move(step));
}

void EditHistory::Watch(const PaneSlots& pane)
{
    bool behind = false;
    for (std::size_t i = 0; i < seen_.size(); ++i)
    {
        const SlotRecord& slot = pane[i];
        seen_[i] = {slot.data.data(), slot.data.size()};
        // Only headers and body sizes are compared here; no body is read.
        behind = behind || slot.data.size() != current_[i].data.size() ||
                 !(slot.header == current_[i].header);
    }
    // A pane changed behind the history's back is taken as it stands, so
    // that a step never gives back slots from before that change.
    if (behind)
        current_ = pane;
}

// Needs Watch right before the edit, as seen_ holds bare pointers into the pane's bodies. An edit
// that swaps the bodies of slots 4 and 5 leaves both pointers different, so the step gets those
// two slots.
void EditHistory::RecordWatched(const PaneSlots& now, std::string label)
{
    Step step{std::move(label), {}};
    for (int i = 0; i < kSlotsPerPane; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        const SlotRecord& slot = now[k];
        if (seen_[k].body == slot.data.data() && seen_[k].size == slot.data.size() &&
            slot.header == current_[k].header)
            continue;
        // The old record goes into the step before the new one takes its place in current_.
        step.slots.push_back({i, std::move(current_[k])});
        current_[k] = slot;
    }
    Push(std::move(step));
}

std::string_view EditHistory::UndoLabel() const
{
    return undo_.empty() ? std::string_view() : std::string_view(undo_.back().label);
}

std::string_view EditHistory::RedoLabel() const
{
    return redo_.empty() ? std::string_view() : std::string_view(redo_.back().label);
}

bool EditHistory::Take(std::deque<Step>& from, std::deque<Step>& to, PaneSlots& pane)
{
    if (from.empty())
        return false;
    Step step = std::move(from.back());
    from.pop_back();
    for (Slot& slot : step.slots)
    {
        const auto k = static_cast<std::size_t>(slot.index);
        // After the swap current_ holds the wanted side and the step the side just left, so the
        // same step reverses itself from the other stack. The pane gets a copy, since current_
        // must keep its own.
        std::swap(current_[k], slot.record);
        pane[k] = current_[k];
    }
    to.push_back(std::move(step));
    return true;
}

bool EditHistory::Undo(PaneSlots& pane)
{
    return Take(undo_, redo_, pane);
}

bool EditHistory::Redo(PaneSlots& pane)
{
    return Take(redo_, undo_, pane);
}

bool EditHistory::Unsaved(const PaneSlots& pane) const
{
    return !SameEntries(pane, file_);
}

bool SameEntries(const PaneSlots& a, const PaneSlots& b)
{
    const int n = CountSlots(a);
    if (n != CountSlots(b))
        return false;
    // Headers first: an edit nearly always changes one, and they are a
    // small part of the bytes.
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        if (!(a[k].header == b[k].header) || a[k].data.size() != b[k].data.size())
            return false;
    }
    return std::equal(a.begin(), a.begin() + n, b.begin(), b.begin() + n);
}

} // namespace tarnwick
