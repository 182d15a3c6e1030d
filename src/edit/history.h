// The Destination's undo and redo: each edit one step with a label, keeping
// only the slots the edit changed, as they were on the step's other side.
#pragma once

#include "image/slot_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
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
    // An edit turned before into now.
    void Record(PaneSlots before, const PaneSlots& now, std::string label);

    // The same for an edit run between Watch and RecordWatched, without a
    // copy of the pane: a slot whose header, body size and body storage are
    // as Watch saw them counts as unchanged, so the edit moves, swaps or
    // replaces bodies but never rewrites one in place.
    void Watch(const PaneSlots& pane);
    void RecordWatched(const PaneSlots& now, std::string label);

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
    struct Slot
    {
        int index = 0;
        SlotRecord record; // as it is on the step's other side
    };
    struct Step
    {
        std::string label;
        std::vector<Slot> slots; // those the edit changed
    };
    // What Watch keeps of a slot's body to tell whether an edit changed it;
    // the header is current_'s.
    struct Seen
    {
        const std::uint8_t* body = nullptr;
        std::size_t size = 0;
    };

    std::size_t steps_;
    std::deque<Step> undo_; // oldest first
    std::deque<Step> redo_;
    PaneSlots current_{}; // the pane as the last step left it
    PaneSlots file_{};
    std::array<Seen, kSlotsPerPane> seen_{};

    void Push(Step step);
    // The step at from's end to to's, its slots and the pane's exchanged.
    bool Take(std::deque<Step>& from, std::deque<Step>& to, PaneSlots& pane);
};

// Whether a and b hold the same entries, byte for byte, in the same order:
// what a save of either would write. The slots after them do not count.
bool SameEntries(const PaneSlots& a, const PaneSlots& b);

} // namespace tarnwick
