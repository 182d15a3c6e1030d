/*
 * Exercises copying, deleting and moving entries in a table's destination pane through fake list
 * boxes, a fake label and a scripted message box. EditsTest holds the table and the controls, and
 * its Load fills a pane and rebuilds the matching list. A test loads, selects lines, runs an edit
 * and then checks slots, list, details or messages. The edits take their input from the selection
 * in the list boxes, so the tests set it after Load. Tables of cases drive the parameterised
 * tests, and the later tests repeat the edits with several lines selected.
 */
#include "window/destination_edits.h"

#include "display/details.h"
#include "display/entry_builders.h"
#include "display/listing.h"
#include "support/doubles.h"
#include "support/table_cases.h"
#include "window/pane_lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarnwick
{
namespace
{

using test::FakeLabel;
using test::FakeListBox;
using test::MakeEntry;
using test::ScriptedMessageBox;
using Titles = std::vector<std::string>;

// Spelled out instead of built with DestStatsText, which other tests compare against, so the
// wording, the line breaks and the figures for an empty pane are pinned here independently.
const std::string kEmptyStats = "Free Space=57340bytes\r\nUsed Space=0 (13%)\r\nFree Slots=40/40";

Titles Numbered(const std::string& stem, int count)
{
    Titles t;
    for (int i = 0; i < count; ++i)
        t.push_back(stem + std::to_string(i));
    return t;
}

// The window's controls around one table, wired as the window wires them.
class EditsTest : public testing::Test
{
  protected:
    EditsTest()
    {
        // The handlers read the table when they run, not when they are set, so the details in
        // List3 match whatever the slots hold at the time of the click.
        slist1.onClick = [this] { ShowSelectedDetails(table, Pane::Source, slist1, List2); };
        slist2.onClick = [this] { ShowSelectedDetails(table, Pane::Destination, slist2, List3); };
    }

    void Load(Pane pane, const Titles& titles, std::int16_t type = 0)
    {
        // Every slot is cleared first; otherwise loading a shorter list over a longer one would
        // leave old entries behind the new.
        for (int i = 0; i < kSlotsPerPane; ++i)
            ClearBlock(table, pane, i);
        for (std::size_t i = 0; i < titles.size(); ++i)
            table.slot(pane, static_cast<int>(i)) = MakeEntry(titles[i], type);
        refreshlisting(table, pane, pane == Pane::Source ? slist1 : slist2, ldeststats);
    }

    // Entries of the destination in slot order, each checked to still carry
    // its own body.
    Titles DestTitles() const
    {
        Titles t;
        for (int i = 0; i < CountSlots(table, Pane::Destination); ++i)
        {
            // MakeEntry gives an entry a body equal to its title, so a body that no longer matches
            // means an edit moved a header without its data.
            const SlotRecord& r = table.slot(Pane::Destination, i);
            t.push_back(TitleText(r.header));
            EXPECT_EQ(std::string(r.data.begin(), r.data.end()), t.back()) << "slot " << i;
        }
        return t;
    }

    // Selection state of slist2 and what List3 shows for it.
    void ExpectDestSelected(int k)
    {
        EXPECT_EQ(slist2.ListIndex(), k);
        EXPECT_EQ(slist2.lines, DestTitles());
        // Returns before k is used as an index: cast to std::size_t, -1 would become a huge one.
        if (k < 0)
        {
            EXPECT_TRUE(List3.lines.empty());
            return;
        }
        ASSERT_EQ(List3.ListCount(), 5);
        EXPECT_EQ(List3.lines[0], "Title: " + slist2.lines[static_cast<std::size_t>(k)]);
    }

    std::vector<std::string> MessagesShown() const
    {
        std::vector<std::string> texts;
        for (const auto& m : messages.shown)
        {
            EXPECT_EQ(m.buttons, Buttons::Ok);
            texts.push_back(m.text);
        }
        return texts;
    }

    void SelectSource(int k) { slist1.SetListIndex(k); }

    SlotTable table;
    FakeListBox slist1, slist2, List2, List3;
    FakeLabel ldeststats;
    ScriptedMessageBox messages;
    EditControls controls{slist1, slist2, List3, ldeststats, messages};
};

TEST_F(EditsTest, CopyWithNothingSelectedDoesNothing)
{
    Load(Pane::Source, {"A"});
    Load(Pane::Destination, {"D"});
    const SlotTable before = table;
    CopyEntry(table, controls);
    EXPECT_EQ(table.panes, before.panes);
    EXPECT_EQ(slist2.lines, Titles{"D"});
    EXPECT_TRUE(messages.shown.empty());
}

struct RefusalCase
{
    const char* name;
    int destEntries;
    const char* sourceTitle;
    const char* message;
};

// The second row breaks both rules at once, a full pane and a CFG line, and expects the limit
// message: the count is tested before the title. The last row shows that an empty destination
// makes no exception for CFG.
const RefusalCase kRefusals[] = {
    {"FullDestination", 40, "Save", kLimitMessage},
    {"FullDestinationBeforeCfgTest", 40, "CFG", kLimitMessage},
    {"CfgLine", 3, "CFG", kCfgMessage},
    {"CfgLineIntoEmpty", 0, "CFG", kCfgMessage},
};

class CopyRefused : public EditsTest, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(CopyRefused, ShowsOneMessageAndChangesNothing)
{
    Load(Pane::Source, {"Other", GetParam().sourceTitle});
    Load(Pane::Destination, Numbered("D", GetParam().destEntries));
    SelectSource(1);
    const SlotTable before = table;
    const std::string stats = ldeststats.caption;

    CopyEntry(table, controls);

    EXPECT_EQ(MessagesShown(), std::vector<std::string>{GetParam().message});
    EXPECT_EQ(table.panes, before.panes);
    EXPECT_EQ(slist2.ListCount(), GetParam().destEntries);
    EXPECT_EQ(ldeststats.caption, stats);
}

INSTANTIATE_TEST_SUITE_P(Rules, CopyRefused, testing::ValuesIn(kRefusals), test::CaseName());

struct CopiedCase
{
    const char* name;
    const char* title;
    std::int16_t type;
};

// The refusal needs the exact title CFG: another case, an added space or a shorter title passes.
// The last row has type 2 with another title, so the type alone doesn't cause a refusal.
const CopiedCase kCopied[] = {
    {"LowerCaseCfg", "cfg", 0},
    {"CfgWithTrailingSpace", "CFG ", 0},
    {"CfgWithLeadingSpace", " CFG", 0},
    {"PrefixOfCfg", "CF", 0},
    {"ConfigBlockOtherTitle", "Settings", 2},
};

class CopyAllowed : public EditsTest, public testing::WithParamInterface<CopiedCase>
{
};

TEST_P(CopyAllowed, AppendsTheEntry)
{
    Load(Pane::Source, {GetParam().title}, GetParam().type);
    Load(Pane::Destination, {"D0", "D1"});
    SelectSource(0);
    CopyEntry(table, controls);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(DestTitles(), (Titles{"D0", "D1", GetParam().title}));
    EXPECT_EQ(table.slot(Pane::Destination, 2), table.slot(Pane::Source, 0));
}

INSTANTIATE_TEST_SUITE_P(Titles, CopyAllowed, testing::ValuesIn(kCopied), test::CaseName());

TEST_F(EditsTest, CopyFillsTheFortiethSlotThenRefuses)
{
    // With 39 entries there is one free place. CFG is refused by its title, Save goes into slot
    // 39, and from then on both Save and CFG meet the limit, which gives the three messages in the
    // order checked below.
    Load(Pane::Source, {"Save", "CFG"});
    Load(Pane::Destination, Numbered("D", 39));

    SelectSource(1);
    CopyEntry(table, controls); // CFG refused while there is room
    SelectSource(0);
    CopyEntry(table, controls);
    EXPECT_EQ(CountSlots(table, Pane::Destination), 40);
    EXPECT_EQ(slist2.ListCount(), 40);
    EXPECT_NE(ldeststats.caption.find("Free Slots=0/40"), std::string::npos);
    // Slots count from 0, so index 40 is the one after the fortieth entry. The pane has that slot,
    // but no entry may land there.
    EXPECT_TRUE(IsEmptySlot(table.slot(Pane::Destination, 40)));

    CopyEntry(table, controls);
    SelectSource(1);
    CopyEntry(table, controls); // a full destination refuses CFG with the limit

    EXPECT_EQ(MessagesShown(),
              (std::vector<std::string>{kCfgMessage, kLimitMessage, kLimitMessage}));
    EXPECT_EQ(CountSlots(table, Pane::Destination), 40);
}

TEST_F(EditsTest, CopyIntoNeverLoadedDestination)
{
    Load(Pane::Source, {"First"});
    SelectSource(0);
    CopyEntry(table, controls);
    EXPECT_EQ(DestTitles(), Titles{"First"});
    EXPECT_EQ(slist2.lines, Titles{"First"});
    EXPECT_EQ(slist2.ListIndex(), -1);
    EXPECT_EQ(ldeststats.caption, DestStatsText(table));
}

TEST_F(EditsTest, CopyLeavesSourceSelectionAndDetailsAlone)
{
    Load(Pane::Source, {"S0", "S1"});
    Load(Pane::Destination, {"D0"});
    SelectSource(1);
    slist2.SetListIndex(0);
    const PaneSlots source = table.pane(Pane::Source);
    const Titles details = List3.lines;
    // Taken after the selection above, which itself raises a click. The copy drops the selection
    // of slist2 to -1 but must not raise a further click, so List3 keeps the details it had.
    const int clicks = slist2.clicks;

    CopyEntry(table, controls);

    EXPECT_EQ(table.pane(Pane::Source), source);
    EXPECT_EQ(slist1.ListIndex(), 1);
    EXPECT_EQ(List3.lines, details);
    EXPECT_EQ(slist2.ListIndex(), -1);
    EXPECT_EQ(slist2.clicks, clicks);
}

TEST_F(EditsTest, CopyTwiceGivesIndependentBodies)
{
    Load(Pane::Source, {"Twice"});
    SelectSource(0);
    CopyEntry(table, controls);
    CopyEntry(table, controls);
    EXPECT_EQ(DestTitles(), (Titles{"Twice", "Twice"}));

    // Overwriting one copy's body and clearing the other would show through in the source if the
    // three records shared their data.
    table.slot(Pane::Destination, 0).data.assign(3, 0xFF);
    ClearBlock(table, Pane::Destination, 1);
    EXPECT_EQ(table.slot(Pane::Source, 0), MakeEntry("Twice"));
}

struct DeleteCase
{
    const char* name;
    int entries;
    int k;
    Titles after;
    int selected;
};

const DeleteCase kDeletes[] = {
    {"Middle", 5, 2, {"D0", "D1", "D3", "D4"}, 2},
    {"First", 5, 0, {"D1", "D2", "D3", "D4"}, 0},
    {"Last", 5, 4, {"D0", "D1", "D2", "D3"}, 3},
    {"Only", 1, 0, {}, -1},
};

class DeleteTest : public EditsTest, public testing::WithParamInterface<DeleteCase>
{
};

TEST_P(DeleteTest, ClosesGapAndSelects)
{
    const int n = GetParam().entries;
    Load(Pane::Destination, Numbered("D", n));
    slist2.SetListIndex(GetParam().k);

    DeleteEntry(table, controls);

    EXPECT_EQ(DestTitles(), GetParam().after);
    // Closing the gap shifts the later entries down by one, so the last used slot, n - 1, has to
    // be cleared. Left alone, it would hold a second copy of the last entry.
    const SlotRecord& old = table.slot(Pane::Destination, n - 1);
    EXPECT_TRUE(IsEmptySlot(old));
    EXPECT_EQ(old.header.title, test::TitleBytes("", ' '));
    EXPECT_TRUE(old.data.empty());
    ExpectDestSelected(GetParam().selected);
    EXPECT_EQ(ldeststats.caption, DestStatsText(table));
}

INSTANTIATE_TEST_SUITE_P(Lines, DeleteTest, testing::ValuesIn(kDeletes), test::CaseName());

TEST_F(EditsTest, DeleteOnlyEntryShowsEmptyDestination)
{
    Load(Pane::Destination, {"Only"});
    slist2.SetListIndex(0);
    DeleteEntry(table, controls);
    EXPECT_EQ(ldeststats.caption, kEmptyStats);
}

enum class Move
{
    Up,
    Down,
};

struct MoveCase
{
    const char* name;
    Move move;
    int entries;
    int k;
    Titles after; // empty: no change expected
    int selected;
};

// Moving up from 2 swaps D2 with D1 and leaves the selection on 1, so it follows the entry. The
// rows with an empty after cover the edges: first line up, last line down, no selection and an
// empty list.
const MoveCase kMoves[] = {
    {"UpMiddle", Move::Up, 4, 2, {"D0", "D2", "D1", "D3"}, 1},
    {"UpLast", Move::Up, 4, 3, {"D0", "D1", "D3", "D2"}, 2},
    {"DownFirst", Move::Down, 4, 0, {"D1", "D0", "D2", "D3"}, 1},
    {"DownMiddle", Move::Down, 4, 2, {"D0", "D1", "D3", "D2"}, 3},
    {"UpOnFirstLine", Move::Up, 4, 0, {}, 0},
    {"UpNothingSelected", Move::Up, 4, -1, {}, -1},
    {"DownOnLastLine", Move::Down, 4, 3, {}, 3},
    {"DownNothingSelected", Move::Down, 4, -1, {}, -1},
    {"DownEmptyList", Move::Down, 0, -1, {}, -1},
    {"UpEmptyList", Move::Up, 0, -1, {}, -1},
};

void RunMove(Move move, SlotTable& table, EditControls& c)
{
    if (move == Move::Up)
        MoveUp(table, c);
    else
        MoveDown(table, c);
}

class MoveTest : public EditsTest, public testing::WithParamInterface<MoveCase>
{
};

TEST_P(MoveTest, SwapsNeighboursAndFollowsTheEntry)
{
    Load(Pane::Destination, Numbered("D", GetParam().entries));
    slist2.SetListIndex(GetParam().k);
    const SlotTable before = table;
    const Titles details = List3.lines;
    const int clicks = slist2.clicks;

    RunMove(GetParam().move, table, controls);

    // A move that has nowhere to go must also leave no trace in the controls: selection, details
    // and click count stay as they were.
    if (GetParam().after.empty())
    {
        EXPECT_EQ(table.panes, before.panes);
        EXPECT_EQ(slist2.ListIndex(), GetParam().selected);
        EXPECT_EQ(List3.lines, details);
        EXPECT_EQ(slist2.clicks, clicks);
        return;
    }
    EXPECT_EQ(DestTitles(), GetParam().after);
    ExpectDestSelected(GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Lines, MoveTest, testing::ValuesIn(kMoves), test::CaseName());

TEST_F(EditsTest, UpThenDownRestoresOrder)
{
    Load(Pane::Destination, Numbered("D", 3));
    const SlotTable before = table;
    slist2.SetListIndex(1);
    MoveUp(table, controls);
    MoveDown(table, controls);
    EXPECT_EQ(table.panes, before.panes);
    ExpectDestSelected(1);
}

// Lists that claim more lines than the table has entries must not take any
// edit past the pane's slots.
TEST_F(EditsTest, ListsOutOfStepWithTableWriteNothing)
{
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"copy", [this] { CopyEntry(table, controls); }},
        {"delete", [this] { DeleteEntry(table, controls); }},
        {"up", [this] { MoveUp(table, controls); }},
        {"down", [this] { MoveDown(table, controls); }},
    };
    for (int source : {0, 45})
    {
        for (const auto& [name, edit] : edits)
        {
            SCOPED_TRACE(std::string(name) + " with source line " + std::to_string(source));
            Load(Pane::Source, {"S"});
            Load(Pane::Destination, {"D0", "D1"});
            slist1.lines = Numbered("S", 50);
            slist1.selected = source;
            slist2.lines = Numbered("X", 50);
            slist2.selected = 49;
            const SlotTable before = table;
            edit();
            EXPECT_EQ(table.panes, before.panes);
        }
    }
}

// ---- several lines at once --------------------------------------------------

std::vector<int> Range(int from, int to)
{
    std::vector<int> lines;
    for (int k = from; k < to; ++k)
        lines.push_back(k);
    return lines;
}

TEST_F(EditsTest, CopyOfSeveralLinesCopiesThemInOrderAndNamesThoseRefusedInOneMessage)
{
    Load(Pane::Source, {"A", "CFG", "B", "C"});
    Load(Pane::Destination, Numbered("D", 38));
    // The indices are given out of order, but the copy goes by line. A fills slot 38, CFG is
    // refused by its title, B fills slot 39 and C finds 40 entries. The two reasons come as two
    // lines of a single message.
    slist1.SetSelectedIndices({3, 0, 1, 2}, 2);
    CopyEntry(table, controls);

    Titles expected = Numbered("D", 38);
    expected.insert(expected.end(), {"A", "B"});
    EXPECT_EQ(DestTitles(), expected);
    EXPECT_EQ(slist2.lines, expected);
    EXPECT_EQ(MessagesShown(),
              (std::vector<std::string>{"\"CFG\" was not copied. Don't port over the CFG.\r\n"
                                        "\"C\" was not copied. " +
                                        std::string(kLimitMessage)}));
    EXPECT_EQ(slist1.SelectedIndices(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(EditsTest, CopyOfFortyLinesFillsAnEmptyDestinationThenIsRefusedInOneMessage)
{
    Load(Pane::Source, Numbered("S", 40));
    slist1.SetSelectedIndices(Range(0, 40), 0);
    CopyEntry(table, controls);
    EXPECT_EQ(DestTitles(), Numbered("S", 40));
    EXPECT_TRUE(messages.shown.empty());

    // The same selection again, now with a full destination. Forty refusals for one reason share
    // one sentence that lists the titles, so only its start and end are compared.
    CopyEntry(table, controls);
    EXPECT_EQ(DestTitles(), Numbered("S", 40));
    ASSERT_EQ(MessagesShown().size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.starts_with("\"S0\", \"S1\", "));
    EXPECT_TRUE(messages.shown[0].text.ends_with(" and \"S39\" were not copied. " +
                                                 std::string(kLimitMessage)));
}

TEST_F(EditsTest, DeleteOfSeveralLinesClosesEveryGapAndSelectsTheFirstGapsLine)
{
    Load(Pane::Destination, Numbered("D", 5));
    slist2.SetSelectedIndices({1, 3}, 3);
    DeleteEntry(table, controls);
    EXPECT_EQ(DestTitles(), (Titles{"D0", "D2", "D4"}));
    ExpectDestSelected(1);
    EXPECT_EQ(slist2.SelectedIndices(), std::vector<int>{1});
    EXPECT_EQ(ldeststats.caption, DestStatsText(table));
}

TEST_F(EditsTest, DeleteOfFortyLinesEmptiesTheDestination)
{
    Load(Pane::Destination, Numbered("D", 40));
    slist2.SetSelectedIndices(Range(0, 40), 17);
    DeleteEntry(table, controls);
    EXPECT_TRUE(DestTitles().empty());
    ExpectDestSelected(-1);
    EXPECT_EQ(ldeststats.caption, kEmptyStats);
}

struct SeveralMoveCase
{
    const char* name;
    std::function<void(SlotTable&, EditControls&)> move;
    std::vector<int> selected;
    int current;
    Titles after; // from D0 to D4
    std::vector<int> selectedAfter;
    int currentAfter;
};

const SeveralMoveCase kSeveralMoves[] = {
    {"Up", &MoveUp, {1, 3}, 3, {"D1", "D0", "D3", "D2", "D4"}, {0, 2}, 2},
    {"UpAgainstTheTop", &MoveUp, {0, 1, 4}, 0, {"D0", "D1", "D2", "D4", "D3"}, {0, 1, 3}, 0},
    {"Down", &MoveDown, {0, 2}, 0, {"D1", "D0", "D3", "D2", "D4"}, {1, 3}, 1},
    {"ToTheGapAtTheTop",
     [](SlotTable& t, EditControls& c) { MoveToGap(t, c, 0); },
     {2, 4},
     4,
     {"D2", "D4", "D0", "D1", "D3"},
     {0, 1},
     1},
};

class SeveralMoveTest : public EditsTest, public testing::WithParamInterface<SeveralMoveCase>
{
};

TEST_P(SeveralMoveTest, MovesThemTogetherAndKeepsThemSelected)
{
    const SeveralMoveCase& c = GetParam();
    Load(Pane::Destination, Numbered("D", 5));
    slist2.SetSelectedIndices(c.selected, c.current);
    c.move(table, controls);
    EXPECT_EQ(DestTitles(), c.after);
    EXPECT_EQ(slist2.SelectedIndices(), c.selectedAfter);
    ExpectDestSelected(c.currentAfter);
}

INSTANTIATE_TEST_SUITE_P(Lines, SeveralMoveTest, testing::ValuesIn(kSeveralMoves),
                         test::CaseName());

TEST_F(EditsTest, MovesOfFortyLinesChangeNothingAndRaiseNoClick)
{
    Load(Pane::Destination, Numbered("D", 40));
    // With all 40 lines selected the block touches both ends of the list, so neither direction is
    // possible and the whole selection has to survive both calls.
    slist2.SetSelectedIndices(Range(0, 40), 5);
    const int clicks = slist2.clicks;
    EXPECT_FALSE(CanMoveUp(slist2));
    EXPECT_FALSE(CanMoveDown(slist2));
    MoveUp(table, controls);
    MoveDown(table, controls);
    EXPECT_EQ(DestTitles(), Numbered("D", 40));
    EXPECT_EQ(slist2.clicks, clicks);
    EXPECT_EQ(slist2.SelectedIndices(), Range(0, 40));
}

} // namespace
} // namespace tarnwick
