/*
 * Tests the edits that work directly on the slots of one pane, with no list boxes or messages
 * involved. A pane is built from titles, one edit is applied, and the entries are read back in
 * slot order with a check of bodies and empty slots. Edits of one entry report whether they were
 * done, while moves of a set of lines return the lines where the set ended up. The last part
 * covers finding selected entries again in a pane that was read anew.
 */
#include "edit/pane_edits.h"

#include "display/entry_builders.h"
#include "display/listing.h"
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
using test::MakeEntry;
using Titles = std::vector<std::string>;

PaneSlots Pane(const Titles& titles)
{
    // Every slot is cleared before the entries are put in, so two panes built from the same titles
    // are equal in their unused slots too. The titles must fit in the pane, as the index is not
    // checked.
    PaneSlots slots{};
    for (SlotRecord& slot : slots)
        ClearSlot(slot);
    for (std::size_t i = 0; i < titles.size(); ++i)
        slots[i] = MakeEntry(titles[i]);
    return slots;
}

// The pane's entries, each checked to still carry its own body, and that
// every slot after them is empty.
Titles Entries(const PaneSlots& slots)
{
    Titles t;
    const int count = CountSlots(slots);
    for (int i = 0; i < count; ++i)
    {
        const SlotRecord& r = slots[static_cast<std::size_t>(i)];
        t.push_back(TitleText(r.header));
        EXPECT_EQ(std::string(r.data.begin(), r.data.end()), t.back()) << "slot " << i;
    }
    // An entry left behind a gap, or a last slot not cleared after a shift, fails here.
    for (int i = count; i < kSlotsPerPane; ++i)
        EXPECT_TRUE(IsEmptySlot(slots[static_cast<std::size_t>(i)])) << "slot " << i;
    return t;
}

Titles Numbered(int count)
{
    Titles t;
    for (int i = 0; i < count; ++i)
        t.push_back("D" + std::to_string(i));
    return t;
}

// The refusal also tells what to expect of the pane: None means that the entry was appended, and
// any other value that nothing changed.
struct AppendCase
{
    const char* name;
    int destEntries;
    const char* title;
    CopyRefusal refusal;
};

// With 39 entries the next one still fits, and with 40 none does. The limit is tested before the
// title, so CFG gives Limit in a full pane and Cfg in one with room. The title test heeds case, so
// cfg is copied.
const AppendCase kAppends[] = {
    {"IntoEmpty", 0, "First", CopyRefusal::None},
    {"FillsTheFortieth", 39, "Last", CopyRefusal::None},
    {"Full", 40, "More", CopyRefusal::Limit},
    {"FullBeforeCfg", 40, "CFG", CopyRefusal::Limit},
    {"Cfg", 2, "CFG", CopyRefusal::Cfg},
    {"CfgInOtherCase", 2, "cfg", CopyRefusal::None},
};

class AppendCopyCase : public testing::TestWithParam<AppendCase>
{
};

TEST_P(AppendCopyCase, AppendsOrChangesNothing)
{
    const AppendCase& c = GetParam();
    PaneSlots dest = Pane(Numbered(c.destEntries));
    const PaneSlots before = dest;
    EXPECT_EQ(AppendCopy(dest, MakeEntry(c.title)), c.refusal);
    Titles want = Numbered(c.destEntries);
    if (c.refusal == CopyRefusal::None)
        want.push_back(c.title);
    else
        EXPECT_EQ(dest, before);
    EXPECT_EQ(Entries(dest), want);
}

INSTANTIATE_TEST_SUITE_P(PaneEdits, AppendCopyCase, testing::ValuesIn(kAppends), test::CaseName());

// The length 8 is passed explicitly, because the string would otherwise end at the NUL and lose
// the tail. What follows the NUL does not count, so this is still the title CFG.
TEST(PaneEdits, AppendCopyJudgesTheTitleUpToItsFirstNul)
{
    PaneSlots dest = Pane({});
    SlotRecord cfg = MakeEntry("CFG");
    cfg.header.title = test::TitleBytes(std::string("CFG\0tail", 8));
    EXPECT_EQ(AppendCopy(dest, cfg), CopyRefusal::Cfg);
}

// The titles afterwards matter only where the edit is done; a refused edit must leave the pane
// equal to its copy.
struct EditCase
{
    const char* name;
    std::function<bool(PaneSlots&)> edit;
    bool done;
    Titles after; // from A B C D
};

// With four entries the valid lines are 0 to 3, so -1 and 4 are refused. The target of MoveEntryTo
// is the line where the entry ends up: moving 0 to 3 gives B, C, D, A. Moving an entry to its own
// line counts as done though nothing changes.
const EditCase kEdits[] = {
    {"RemoveFirst", [](PaneSlots& p) { return RemoveEntry(p, 0); }, true, {"B", "C", "D"}},
    {"RemoveMiddle", [](PaneSlots& p) { return RemoveEntry(p, 2); }, true, {"A", "B", "D"}},
    {"RemoveLast", [](PaneSlots& p) { return RemoveEntry(p, 3); }, true, {"A", "B", "C"}},
    {"RemovePastTheEnd", [](PaneSlots& p) { return RemoveEntry(p, 4); }, false, {}},
    {"RemoveNone", [](PaneSlots& p) { return RemoveEntry(p, -1); }, false, {}},
    {"UpSecond", [](PaneSlots& p) { return MoveEntryUp(p, 1); }, true, {"B", "A", "C", "D"}},
    {"UpFirst", [](PaneSlots& p) { return MoveEntryUp(p, 0); }, false, {}},
    {"UpPastTheEnd", [](PaneSlots& p) { return MoveEntryUp(p, 4); }, false, {}},
    {"DownThird", [](PaneSlots& p) { return MoveEntryDown(p, 2); }, true, {"A", "B", "D", "C"}},
    {"DownLast", [](PaneSlots& p) { return MoveEntryDown(p, 3); }, false, {}},
    {"DownNone", [](PaneSlots& p) { return MoveEntryDown(p, -1); }, false, {}},
    {"ToTop", [](PaneSlots& p) { return MoveEntryTo(p, 3, 0); }, true, {"D", "A", "B", "C"}},
    {"ToBottom", [](PaneSlots& p) { return MoveEntryTo(p, 0, 3); }, true, {"B", "C", "D", "A"}},
    {"ToItself", [](PaneSlots& p) { return MoveEntryTo(p, 1, 1); }, true, {"A", "B", "C", "D"}},
    {"ToPastTheEnd", [](PaneSlots& p) { return MoveEntryTo(p, 1, 4); }, false, {}},
    {"FromPastTheEnd", [](PaneSlots& p) { return MoveEntryTo(p, 4, 0); }, false, {}},
};

class PaneEditCase : public testing::TestWithParam<EditCase>
{
};

TEST_P(PaneEditCase, MovesWholeEntriesOrNothing)
{
    const EditCase& c = GetParam();
    PaneSlots slots = Pane({"A", "B", "C", "D"});
    const PaneSlots before = slots;
    EXPECT_EQ(c.edit(slots), c.done);
    if (c.done)
        EXPECT_EQ(Entries(slots), c.after);
    else
        EXPECT_EQ(slots, before);
}

INSTANTIATE_TEST_SUITE_P(PaneEdits, PaneEditCase, testing::ValuesIn(kEdits), test::CaseName());

TEST(PaneEdits, RemoveOnlyEntryLeavesAnEmptyPane)
{
    PaneSlots slots = Pane({"A"});
    EXPECT_TRUE(RemoveEntry(slots, 0));
    EXPECT_EQ(Entries(slots), Titles{});
    // The vacated slot must equal a cleared one in every field, not merely count as empty.
    EXPECT_EQ(slots[0], Pane({})[0]);
}

} // namespace
} // namespace tarnwick

namespace tarnwick
{
namespace
{

SlotSet Lines(std::initializer_list<int> lines)
{
    SlotSet set;
    for (const int k : lines)
        set.set(static_cast<std::size_t>(k));
    return set;
}

SlotSet FirstLines(int n)
{
    SlotSet set;
    for (int k = 0; k < n; ++k)
        set.set(static_cast<std::size_t>(k));
    return set;
}

// The returned set matters as much as the order, since it says which lines to select after the
// move.
struct SetEditCase
{
    const char* name;
    Titles before;
    std::function<SlotSet(PaneSlots&)> edit;
    Titles after;
    SlotSet selected; // the set's lines afterwards
};

// Each row gives the pane before, the edit, the pane after and the lines the set occupies then.
// With all 40 entries in the set a move either way changes nothing, and the set comes back as it
// was.
const SetEditCase kSetEdits[] = {
    {"UpApart",
     {"A", "B", "C", "D", "E"},
     [](PaneSlots& p) {
         // Each line passes its own upper neighbour: B goes before A, and D before C.
         return MoveEntriesUp(p, Lines({1, 3}));
     },
     {"B", "A", "D", "C", "E"},
     Lines({0, 2})},
    {"UpRunAgainstTheTop",
     {"A", "B", "C", "D"},
     [](PaneSlots& p) {
         return MoveEntriesUp(p, Lines({0, 1, 3}));
     },
     {"A", "B", "D", "C"},
     Lines({0, 1, 2})},
    {"UpWholePaneStays", Numbered(40),
     [](PaneSlots& p) { return MoveEntriesUp(p, FirstLines(40)); }, Numbered(40), FirstLines(40)},
    {"DownWholePaneStays", Numbered(40),
     [](PaneSlots& p) { return MoveEntriesDown(p, FirstLines(40)); }, Numbered(40), FirstLines(40)},
    {"DownRunAgainstTheBottom",
     {"A", "B", "C", "D"},
     [](PaneSlots& p) {
         return MoveEntriesDown(p, Lines({0, 2, 3}));
     },
     {"B", "A", "C", "D"},
     Lines({1, 2, 3})},
    {"DownRun",
     {"A", "B", "C", "D"},
     [](PaneSlots& p) {
         // Neighbouring lines move as one block, so C ends up above both and A and B keep their
         // order.
         return MoveEntriesDown(p, Lines({0, 1}));
     },
     {"C", "A", "B", "D"},
     Lines({1, 2})},
    {"ToTheTop",
     {"A", "B", "C", "D", "E"},
     [](PaneSlots& p) {
         return MoveEntriesTo(p, Lines({2, 4}), 0);
     },
     {"C", "E", "A", "B", "D"},
     Lines({0, 1})},
    {"ToTheEnd",
     {"A", "B", "C", "D", "E"},
     [](PaneSlots& p) {
         // The target is a gap and not a line, so with five entries 5 is valid and means after the
         // last one.
         return MoveEntriesTo(p, Lines({0, 2}), 5);
     },
     {"B", "D", "E", "A", "C"},
     Lines({3, 4})},
    {"IntoAGapAmongThem",
     {"A", "B", "C", "D", "E"},
     [](PaneSlots& p) {
         return MoveEntriesTo(p, Lines({0, 4}), 2);
     },
     {"B", "A", "E", "C", "D"},
     Lines({1, 2})},
    {"LinesPastTheEntriesCountForNothing",
     {"A", "B"},
     [](PaneSlots& p) {
         return MoveEntriesTo(p, Lines({1, 7}), 0);
     },
     {"B", "A"},
     Lines({0})},
};

class SetEditTest : public testing::TestWithParam<SetEditCase>
{
};

TEST_P(SetEditTest, MovesTheSetAndSaysWhereItWent)
{
    const SetEditCase& c = GetParam();
    PaneSlots slots = Pane(c.before);
    const SlotSet selected = c.edit(slots);
    EXPECT_EQ(Entries(slots), c.after);
    EXPECT_EQ(selected, c.selected);
}

INSTANTIATE_TEST_SUITE_P(PaneEdits, SetEditTest, testing::ValuesIn(kSetEdits), test::CaseName());

// The removed count covers entries that were really there, which may be fewer than the lines in
// the set.
struct RemoveSetCase
{
    const char* name;
    SlotSet set;
    int removed;
    Titles after; // from A B C D E
};

const RemoveSetCase kRemoveSets[] = {
    {"Apart", Lines({0, 2, 4}), 3, {"B", "D"}},
    {"Run", Lines({1, 2, 3}), 3, {"A", "E"}},
    {"All", Lines({0, 1, 2, 3, 4}), 5, {}},
    {"None", Lines({}), 0, {"A", "B", "C", "D", "E"}},
    {"PastTheEntries", Lines({4, 5, 40}), 1, {"A", "B", "C", "D"}},
};

class RemoveSetTest : public testing::TestWithParam<RemoveSetCase>
{
};

TEST_P(RemoveSetTest, ClosesEveryGap)
{
    PaneSlots slots = Pane({"A", "B", "C", "D", "E"});
    EXPECT_EQ(RemoveEntries(slots, GetParam().set), GetParam().removed);
    EXPECT_EQ(Entries(slots), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(PaneEdits, RemoveSetTest, testing::ValuesIn(kRemoveSets),
                         test::CaseName());

// Starting from 37 entries, A makes 38, CFG is refused, B makes 39, C makes 40 and D finds no
// room. A refusal does not stop the later copies, and each is recorded with its source line, 1 and
// 4.
TEST(PaneEdits, AppendCopiesCopiesInOrderAndKeepsEachRefusal)
{
    const PaneSlots source = Pane({"A", "CFG", "B", "C", "D"});
    PaneSlots dest = Pane(Numbered(37));
    const CopiesResult result = AppendCopies(dest, source, Lines({0, 1, 2, 3, 4}));
    EXPECT_EQ(result.copied, 3);
    const std::vector<std::pair<int, CopyRefusal>> refused = {{1, CopyRefusal::Cfg},
                                                              {4, CopyRefusal::Limit}};
    EXPECT_EQ(result.refused, refused);
    Titles expected = Numbered(37);
    expected.insert(expected.end(), {"A", "B", "C"});
    EXPECT_EQ(Entries(dest), expected);
}

// The found lines stand in the order of the lines asked for, with -1 for an entry that is gone.
// The later pane comes from a function, so that a row can alter bodies after building it.
struct FindCase
{
    const char* name;
    Titles before;
    std::vector<int> lines;
    std::function<PaneSlots()> after;
    std::vector<int> found;
};

// An unchanged entry is found wherever it has moved to. Failing that, an entry with the same title
// and type is taken as the same one written again.
const FindCase kFinds[] = {
    {"SameEntriesMoved",
     {"A", "B", "C"},
     {0, 2},
     [] {
         return Pane({"C", "X", "A", "B"});
     },
     {2, 0}},
    {"GoneEntry", {"A", "B"}, {1}, [] { return Pane({"A"}); }, {-1}},
    {"WrittenAgainFoundByTitleAndType",
     {"A", "B"},
     {1},
     []
     {
         PaneSlots p = Pane({"B", "A"});
         p[0].data.push_back(1); // B saved again
         return p;
     },
     {0}},
    {"SameTitleTwiceNearestFirstNoneGivenTwice",
     {"X", "Y", "X"},
     {0, 2},
     []
     {
         PaneSlots p = Pane({"X", "X", "Y"});
         p[0].data.push_back(1);
         p[1].data.push_back(2);
         return p;
     },
     {0, 1}},
    {"ExactMatchWinsOverANearerTitle",
     {"X", "Y"},
     {0},
     []
     {
         PaneSlots p = Pane({"Y", "X", "X"});
         p[1].data.push_back(1);
         return p;
     },
     {2}},
};

class FindEntriesTest : public testing::TestWithParam<FindCase>
{
};

TEST_P(FindEntriesTest, FindsEachSelectedEntryInThePaneReadAgain)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(FindEntries(Pane(c.before), c.lines, c.after()), c.found);
}

INSTANTIATE_TEST_SUITE_P(PaneEdits, FindEntriesTest, testing::ValuesIn(kFinds), test::CaseName());

} // namespace
} // namespace tarnwick
