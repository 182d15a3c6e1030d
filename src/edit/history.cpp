#include "edit/history.h"

#include "display/messages.h"

#include <algorithm>

namespace tarnwick
{

void EditHistory::Start(const PaneSlots& pane)
{
    undo_.clear();
    redo_.clear();
    file_ = pane;
}

void EditHistory::Record(PaneSlots before, std::string label)
{
    redo_.clear();
    undo_.push_back({std::move(label), std::move(before)});
    while (undo_.size() > steps_)
    {
        spare_ = std::move(undo_.front().pane);
        undo_.pop_front();
    }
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
    std::swap(step.pane, pane);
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
    return n == CountSlots(b) && std::equal(a.begin(), a.begin() + n, b.begin(), b.begin() + n);
}

std::string StepLabel(std::string_view command, const PaneSlots& slots,
                      const std::vector<int>& lines)
{
    std::string what;
    if (lines.size() == 1 && lines.front() >= 0 && lines.front() < kSlotsPerPane)
        what = Quoted(WindowTitle(slots[static_cast<std::size_t>(lines.front())].header));
    else if (lines.size() > 1)
        what = std::to_string(lines.size()) + " entries";
    std::string label(command);
    if (!what.empty())
        label.append(1, ' ').append(what);
    return label;
}

} // namespace tarnwick
