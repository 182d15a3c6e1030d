/*
 * Checks the undo history of a pane: that undo and redo give back exact slots, that unsaved
 * changes are judged against what the file holds, and that the number of steps is bounded. Start
 * sets the loaded pane and an empty history. An edit is then recorded either with a copy of the
 * pane from before it, or by calling Watch before the edit and RecordWatched after it. Undo and
 * Redo change the pane they are given, so the tests compare whole panes with copies taken on the
 * way.
 */
#include "edit/history.h"

#include "display/compare_messages.h"
#include "display/entry_builders.h"
#include "edit/copy_newer.h"
#include "edit/merge.h"
#include "edit/pane_edits.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;
using test::PaneOf;
using test::Save;

SlotSet Lines(std::initializer_list<int> lines)
{
    SlotSet set;
    for (const int k : lines)
        set.set(static_cast<std::size_t>(k));
    return set;
}

// Both panes hold "Quest of Ages", with play time 50 here and 10 in kLoaded, so that CopyNewer has
// a newer save to bring over.
const PaneSlots kSource = PaneOf({{"Sky Harbor", 900}, {"Quest of Ages", 50}, {"CFG", 0, "", 2}});
const PaneSlots kLoaded = PaneOf({{"Quest of Ages", 10}, {"Mole Run", 30}, {"Tin Cup", 5}});

struct StepCase
{
    const char* name;
    std::function<void(PaneSlots&)> edit;
};

const StepCase kSteps[] = {
    {"Copy",
     [](PaneSlots& d) {
         AppendCopies(d, kSource, Lines({0, 1}));
     }},
    {"Delete",
     [](PaneSlots& d) {
         RemoveEntries(d, Lines({0, 2}));
     }},
    {"MoveUp", [](PaneSlots& d) { MoveEntriesUp(d, Lines({2})); }},
    {"MoveDown",
     [](PaneSlots& d) {
         MoveEntriesDown(d, Lines({0, 1}));
     }},
    {"MoveToGap", [](PaneSlots& d) { MoveEntriesTo(d, Lines({2}), 0); }},
    {"CopyNewer", [](PaneSlots& d) { CopyNewer(kSource, d); }},
    {"Merge",
     [](PaneSlots& d)
     {
         // Two edits start from the same pane: one side takes out "Mole Run", the other adds "Sky
         // Harbor". The merge then replaces the whole pane at once, unlike the edits that work in
         // place.
         PaneSlots edited = d;
         RemoveEntries(edited, Lines({1}));
         PaneSlots now = d;
         AppendCopies(now, kSource, Lines({0}));
         d = MergeEdits(d, edited, now).slots;
     }},
    {"WholePane", [](PaneSlots& d) { d = kSource; }},
};

class HistoryStep : public testing::TestWithParam<StepCase>
{
};

// Each edit recorded both ways: with the pane as it was, and watched.
TEST_P(HistoryStep, UndoGivesThePaneBackAndRedoTheEdit)
{
    for (const bool watched : {false, true})
    {
        SCOPED_TRACE(watched ? "watched" : "recorded");
        EditHistory history;
        PaneSlots pane = kLoaded;
        history.Start(pane);
        const PaneSlots before = pane;
        // Watch has to come before the edit, since RecordWatched is not given the earlier pane.
        if (watched)
            history.Watch(pane);
        GetParam().edit(pane);
        ASSERT_NE(pane, before) << "the edit changed nothing";
        const PaneSlots after = pane;
        if (watched)
            history.RecordWatched(pane, GetParam().name);
        else
            history.Record(before, pane, GetParam().name);
        EXPECT_TRUE(history.Unsaved(pane));

        ASSERT_TRUE(history.Undo(pane));
        EXPECT_EQ(pane, before);
        EXPECT_FALSE(history.Unsaved(pane)) << "back to what was loaded";
        EXPECT_FALSE(history.CanUndo());
        EXPECT_EQ(history.RedoLabel(), GetParam().name);

        ASSERT_TRUE(history.Redo(pane));
        EXPECT_EQ(pane, after);
        EXPECT_TRUE(history.Unsaved(pane));
        EXPECT_FALSE(history.CanRedo());
        EXPECT_EQ(history.UndoLabel(), GetParam().name);
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, HistoryStep, testing::ValuesIn(kSteps), test::CaseName{});

TEST(EditHistory, UnsavedFollowsTheFileAcrossUndoAndSave)
{
    EditHistory history;
    PaneSlots pane = kLoaded;
    history.Start(pane);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.UndoLabel(), "");

    PaneSlots first = pane;
    RemoveEntries(pane, Lines({0}));
    history.Record(first, pane, "Delete");
    const PaneSlots saved = pane;
    // Moves the mark for what is saved without dropping steps, so the delete can still be undone,
    // and undoing it then counts as an unsaved change.
    history.FileHolds(pane); // saved here; the history goes on
    EXPECT_FALSE(history.Unsaved(pane));
    EXPECT_TRUE(history.CanUndo());

    PaneSlots second = pane;
    MoveEntriesDown(pane, Lines({0}));
    history.Record(second, pane, "Move Down");
    EXPECT_TRUE(history.Unsaved(pane));
    ASSERT_TRUE(history.Undo(pane));
    EXPECT_FALSE(history.Unsaved(pane)) << "back to what was saved";
    ASSERT_TRUE(history.Undo(pane));
    EXPECT_EQ(pane, kLoaded);
    EXPECT_TRUE(history.Unsaved(pane)) << "the file holds the delete";

    // A new edit after undo leaves nothing to redo.
    PaneSlots third = pane;
    // Both earlier steps have been undone by now and could be redone; recording this edit must
    // discard them.
    MoveEntriesUp(pane, Lines({1}));
    history.Record(third, pane, "Move Up");
    EXPECT_FALSE(history.CanRedo());

    // The same entries reached by hand count as saved, whatever the
    // cleared slots after them hold.
    pane = saved;
    pane[5].header.title.fill('\0');
    EXPECT_FALSE(history.Unsaved(pane));

    // Starting again drops the steps both ways and takes the given pane as what the file holds.
    history.Start(kSource);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_FALSE(history.Unsaved(kSource));
}

TEST(EditHistory, KeepsItsLastStepsOfAThousandEdits)
{
    EditHistory history;
    PaneSlots pane = kLoaded;
    history.Start(pane);
    std::vector<PaneSlots> states{pane};
    for (int i = 0; i < 1000; ++i)
    {
        const PaneSlots before = pane;
        // Moving the top entry down and the last one up in turn changes the three entries every
        // time, so no step is empty.
        if (i % 2 == 0)
            MoveEntriesDown(pane, Lines({0}));
        else
            MoveEntriesUp(pane, Lines({2}));
        history.Record(before, pane, "Move " + std::to_string(i));
        states.push_back(pane);
    }
    int undone = 0;
    while (history.Undo(pane))
    {
        ++undone;
        // There are 1001 states. After the first undo the index is 1001 - 1 - 1 = 999, the pane
        // before the last edit, and each further undo goes one back.
        ASSERT_EQ(pane, states[states.size() - 1 - static_cast<std::size_t>(undone)]);
    }
    EXPECT_EQ(undone, static_cast<int>(EditHistory::kSteps));
    // Edits are numbered 0 to 999 and the last 100 are kept, so the oldest step undone, now next
    // to be redone, is number 900.
    EXPECT_EQ(history.RedoLabel(), "Move 900");
}

// Steps keep only the slots their edit changed: a slot moved by one step
// and taken away by the next must come back from each in turn, and a slot
// changed behind the history's back is not undone with a later step.
TEST(EditHistory, WatchedStepsInARowUndoEachInTurn)
{
    EditHistory history;
    PaneSlots pane = kLoaded;
    history.Start(pane);
    // Two entries of the same header and size, bodies apart: only the
    // storage tells them from each other.
    pane[1] = pane[0];
    pane[1].data.back() ^= 0xFF;
    const PaneSlots loaded = pane;
    // Started again because the pane was changed by hand; otherwise undoing everything would still
    // leave it unsaved.
    history.Start(pane);

    // Runs one edit between Watch and RecordWatched and returns a copy of the pane, which later
    // edits leave alone.
    const auto watched = [&](const std::function<void()>& edit)
    {
        history.Watch(pane);
        edit();
        history.RecordWatched(pane, "Edit");
        return pane;
    };
    // Call the entries Q, its altered twin R, and T for "Tin Cup". The pane goes from Q R T to T Q
    // R, then T R, then T R and two copies, and at last R and the first copy. Slots are thus
    // moved, emptied and filled again across steps.
    const PaneSlots moved = watched([&] { MoveEntriesTo(pane, Lines({2}), 0); });
    const PaneSlots removed = watched([&] { RemoveEntry(pane, 1); });
    const PaneSlots copied = watched([&] { AppendCopies(pane, kSource, Lines({0, 1})); });
    const PaneSlots removedBoth = watched([&] { RemoveEntries(pane, Lines({0, 3})); });

    for (const PaneSlots* state : {&copied, &removed, &moved, &loaded})
    {
        ASSERT_TRUE(history.Undo(pane));
        EXPECT_EQ(pane, *state);
    }
    EXPECT_FALSE(history.Unsaved(pane));
    for (const PaneSlots* state : {&moved, &removed, &copied, &removedBoth})
    {
        ASSERT_TRUE(history.Redo(pane));
        EXPECT_EQ(pane, *state);
    }

    // Changed without a step, then edited: undo gives back the change.
    pane[0].header.frames += 60;
    // No step knows of the added frames, so undoing the move must keep them and not go back to the
    // pane last recorded.
    const PaneSlots byHand = pane;
    watched([&] { MoveEntriesDown(pane, Lines({0})); });
    ASSERT_TRUE(history.Undo(pane));
    EXPECT_EQ(pane, byHand);
}

// One line gives the entry's title in quotes, several give their count, and none leaves the bare
// label.
TEST(StepLabel, NamesOneEntryOrCountsSeveral)
{
    EXPECT_EQ(StepLabel("Delete", kLoaded, {0}), "Delete \"Quest of Ages\"");
    EXPECT_EQ(StepLabel("Copy", kSource, {0, 1, 2}), "Copy 3 entries");
    EXPECT_EQ(StepLabel("Copy Newer", kSource, {}), "Copy Newer");
}

} // namespace
} // namespace tarnwick
