/*
 * Checks how the entries of two panes are paired and what each pair's standing is. CompareEntries
 * is driven by a table, while MatchEntries, ChangesBetween and ChangesToNewer get tests of their
 * own. The expected values are mostly indexes into the two lists, so the order in which a row
 * names its entries is part of what it checks.
 */
#include "image/compare.h"

#include "display/entry_builders.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;

using E = test::Save;

PaneSlots Slots(const std::vector<E>& entries)
{
    return test::PaneOf(entries);
}

// One row: two lists and the standings expected from comparing them. The result follows the order
// of here, and entries found only in there come last.
struct CompareCase
{
    const char* name;
    std::vector<E> here;
    std::vector<E> there;
    // Each standing holds the index in here, the index in there (-1 on the side that lacks the
    // entry) and the play time of here minus that of there. So 3700 against 100 gives 3600, and
    // 100 against 160 gives -60. An entry without a partner has difference 0.
    std::vector<EntryStanding> want;
};

// The widest gap between two play times is kMax - kMin = 4294967295, which does not fit in 32
// bits. The row that uses it widens kMax first so that the expected value itself does not
// overflow.
constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
constexpr auto kMax = std::numeric_limits<std::int32_t>::max();

// Title and type together decide whether two entries are the same save; play time and bytes only
// decide the standing. Among repeated titles, identical entries pair before the rest: 1, 2 against
// 2, 1 gives two Same pairs that cross, not one newer and one older.
const CompareCase kCases[] = {
    {"BothEmpty", {}, {}, {}},
    {"OnlyHere", {{"A", 10}}, {}, {{Standing::OnlyHere, 0, -1, 0}}},
    {"OnlyThere", {}, {{"A", 10}}, {{Standing::OnlyThere, -1, 0, 0}}},
    {"Same", {{"A", 10}}, {{"A", 10}}, {{Standing::Same, 0, 0, 0}}},
    {"NewerHere", {{"A", 3700}}, {{"A", 100}}, {{Standing::NewerHere, 0, 0, 3600}}},
    {"OlderHere", {{"A", 100}}, {{"A", 160}}, {{Standing::OlderHere, 0, 0, -60}}},
    {"SamePlayTimeOtherBytes", {{"A", 50, "x"}}, {{"A", 50, "y"}}, {{Standing::Differs, 0, 0, 0}}},
    {"OtherTypeIsAnotherSave",
     {{"A", 10, "", 0}},
     {{"A", 10, "", 1}},
     {{Standing::OnlyHere, 0, -1, 0}, {Standing::OnlyThere, -1, 0, 0}}},
    {"TitleIsCaseSensitive",
     {{"a", 10}},
     {{"A", 10}},
     {{Standing::OnlyHere, 0, -1, 0}, {Standing::OnlyThere, -1, 0, 0}}},
    {"MatchedWhereverItStands",
     {{"A", 1}, {"B", 2}},
     {{"B", 2}, {"C", 3}, {"A", 1}},
     {{Standing::Same, 0, 2, 0}, {Standing::Same, 1, 0, 0}, {Standing::OnlyThere, -1, 1, 0}}},
    {"RepeatedTitleMatchedInOrder",
     {{"A", 100}, {"A", 5}, {"A", 7}},
     {{"A", 90}, {"A", 5}},
     {{Standing::NewerHere, 0, 0, 10}, {Standing::Same, 1, 1, 0}, {Standing::OnlyHere, 2, -1, 0}}},
    {"RepeatedTitleSameBytesPairedFirst",
     {{"A", 1}, {"A", 2}},
     {{"A", 2}, {"A", 1}},
     {{Standing::Same, 0, 1, 0}, {Standing::Same, 1, 0, 0}}},
    {"NegativePlayTimeIsLess", {{"A", -5}}, {{"A", 3}}, {{Standing::OlderHere, 0, 0, -8}}},
    {"WidestPlayTimes",
     {{"A", kMax}},
     {{"A", kMin}},
     {{Standing::NewerHere, 0, 0, std::int64_t{kMax} - kMin}}},
    {"ControlAndHighBytesInTitles",
     {{"\x01\xe9t\x7f", 10}},
     {{"\x01\xe9t\x7f", 20}},
     {{Standing::OlderHere, 0, 0, -10}}},
};

class CompareEntriesCase : public testing::TestWithParam<CompareCase>
{
};

TEST_P(CompareEntriesCase, PairsEveryEntry)
{
    const CompareCase& c = GetParam();
    EXPECT_EQ(CompareEntries(Slots(c.here), Slots(c.there)), c.want);
}

INSTANTIATE_TEST_SUITE_P(Compare, CompareEntriesCase, testing::ValuesIn(kCases), test::CaseName());

TEST(Compare, TitleEndsAtItsFirstNul)
{
    PaneSlots here = Slots({{"A", 10}});
    PaneSlots there = Slots({{"A", 10}});
    // The explicit length 6 keeps the NUL and the four letters after it; without it the string
    // would end at "A" and both titles would be equal byte for byte.
    there[0].header.title = test::TitleBytes(std::string("A\0junk", 6));
    const auto standings = CompareEntries(here, there);
    ASSERT_EQ(standings.size(), 1u);
    // The same save, but not the same bytes.
    EXPECT_EQ(standings[0].standing, Standing::Differs);
}

TEST(Compare, AnImageWithItselfIsTheSameThroughout)
{
    // The two identical "A" entries could be paired crosswise and still be Same, so the indexes
    // are compared as well.
    const PaneSlots slots = Slots({{"A", 1}, {"A", 1}, {"B", 2, "x"}, {"CFG", 0, "", 2}});
    for (const EntryStanding& s : CompareEntries(slots, slots))
    {
        EXPECT_EQ(s.standing, Standing::Same);
        EXPECT_EQ(s.here, s.there);
    }
}

TEST(Compare, IdenticalFirstKeepsAnUnchangedCopyWithItsPartner)
{
    // The first of two copies is gone and the second moved up.
    const PaneSlots here = Slots({{"A", 200}});
    // MatchEntries gives, for each entry of here, the index of its partner in there. By default
    // the 200 takes the first "A", the 100 at index 0; IdenticalFirst finds the equal entry at
    // index 1.
    const PaneSlots there = Slots({{"A", 100}, {"A", 200}});
    EXPECT_EQ(MatchEntries(here, there), std::vector<int>{0});
    EXPECT_EQ(MatchEntries(here, there, Matching::IdenticalFirst), std::vector<int>{1});
}

TEST(Compare, ChangesBetweenAnOlderAndANewerList)
{
    // The older list comes first. Added entries are indexes into the newer list (D at 2), removed
    // ones into the older (B at 1). In a changed pair the newer list is the here side, so A going
    // from 10 to 70 reads NewerHere, 1, 0, 60. C only moved and appears nowhere.
    const EntryChanges c = ChangesBetween(Slots({{"A", 10}, {"B", 5}, {"C", 1}}),
                                          Slots({{"C", 1}, {"A", 70}, {"D", 2}}));
    EXPECT_EQ(c.added, std::vector<int>{2});
    EXPECT_EQ(c.removed, std::vector<int>{1});
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(c.changed, (std::vector<EntryStanding>{{Standing::NewerHere, 1, 0, 60}}));
    EXPECT_TRUE(ChangesBetween(Slots({{"A", 1}, {"B", 2}}), Slots({{"B", 2}, {"A", 1}})).none())
        << "a new order is no change of an entry";
}

TEST(Compare, EachListChangedIntoTheNextNewerThatCanBeCompared)
{
    const PaneSlots now = Slots({{"A", 30}});
    const PaneSlots one = Slots({{"A", 20}});
    const PaneSlots three = Slots({{"A", 10}, {"B", 1}});
    // Newest first; the second cannot be compared.
    const std::vector<StepChanges> steps = ChangesToNewer({&one, nullptr, &three}, &now);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(steps[0].known);
    EXPECT_EQ(steps[0].newer, -1);
    EXPECT_EQ(steps[0].changes.changed,
              (std::vector<EntryStanding>{{Standing::NewerHere, 0, 0, 10}}));
    EXPECT_FALSE(steps[1].known);
    EXPECT_TRUE(steps[2].known);
    EXPECT_EQ(steps[2].newer, 0);
    EXPECT_EQ(steps[2].changes.removed, std::vector<int>{1});

    // A list that is present still has no known changes when everything newer is null, now
    // included.
    const std::vector<StepChanges> unread = ChangesToNewer({nullptr, &one}, nullptr);
    EXPECT_FALSE(unread[0].known);
    EXPECT_FALSE(unread[1].known) << "nothing newer can be read";
}

} // namespace
} // namespace tarnwick
