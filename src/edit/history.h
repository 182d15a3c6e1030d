// The Destination's undo and redo: each edit one step with a label, the pane
// as it stood before kept whole (a pane is at most an image's 64 KiB).
#pragma once

#include "image/slot_table.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

class EditHistory
{
  public:
    // Steps kept; an edit beyond them forgets the oldest.
    static constexpr std::size_t kSteps = 100;

    explicit EditHistory(std::size_t steps = kSteps) : steps_(steps) {}

    // A new history for a pane its file holds as it stands: nothing to undo.
    void Start(const PaneSlots& pane);
    // The pane's file now holds file (a save, or a merge with the file).
    void FileHolds(const PaneSlots& file) { file_ = file; }
    // An edit turned before into what the pane holds now.
    void Record(PaneSlots before, std::string label);
    // A pane to copy the one before an edit into: the storage of a step
    // forgotten or of a copy not needed, so that edits in a row allocate
    // nothing. Given back when the edit changed nothing.
    PaneSlots TakeSpare() { return std::move(spare_); }
    void GiveBack(PaneSlots pane) { spare_ = std::move(pane); }

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // The label of the step Undo or Redo would take; "" when none.
    std::string_view UndoLabel() const;
    std::string_view RedoLabel() const;
    // Puts pane back as it was before the last step (after the step last
    // undone); false, changing nothing, when there is none.
    bool Undo(PaneSlots& pane);
    bool Redo(PaneSlots& pane);

    // Whether pane's entries are not those its file holds, as last read or
    // written; an edit undone, by Undo or by hand, leaves nothing unsaved.
    bool Unsaved(const PaneSlots& pane) const;

  private:
    struct Step
    {
        std::string label;
        PaneSlots pane; // the pane on the step's other side
    };

    std::size_t steps_;
    std::deque<Step> undo_; // oldest first
    std::deque<Step> redo_;
    PaneSlots file_{};
    PaneSlots spare_{};

    // The step at from's end to to's, pane and the step's side exchanged.
    static bool Take(std::deque<Step>& from, std::deque<Step>& to, PaneSlots& pane);
};

// Whether a and b hold the same entries, byte for byte, in the same order:
// what a save of either would write. The slots after them do not count.
bool SameEntries(const PaneSlots& a, const PaneSlots& b);

// A step's label: the command, then the entry's title in quotes for one
// line, or how many entries for several ("Delete "Sky Harbor"", "Copy 3
// entries").
std::string StepLabel(std::string_view command, const PaneSlots& slots,
                      const std::vector<int>& lines);

} // namespace tarnwick
