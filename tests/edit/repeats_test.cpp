/*
 * Checks how a save just copied into a pane is matched with one already held there, described, and
 * put in its place. Each table row builds a pane whose last entry is the copy; the test looks for
 * a repeat, compares the sentence about it, then replaces the held save and inspects both slots. A
 * separate test covers listing the lines of one save.
 */
#include "edit/repeats.h"

#include "display/compare_messages.h"
#include "display/entry_builders.h"
#include "display/listing.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;
using test::PaneOf;
using test::Save;

std::string Plain(const BlockHeader& header)
{
    return TitleText(header);
}

struct RepeatCase
{
    const char* name;
    std::vector<Save> dest; // the last entry is the copy just made
    int held;               // -1: it repeats nothing
    const char* text;
};

const RepeatCase kRepeats[] = {
    {"NewSave", {{"Sky Harbor", 60}, {"Mole Run", 60}}, -1, ""},
    {"SameBytes",
     {{"Sky Harbor", 60}, {"Mole Run"}, {"Sky Harbor", 60}},
     0,
     "Line 3, \"Sky Harbor\", repeats line 1, byte for byte."},
    {"MorePlayTime",
     {{"Sky Harbor", 60}, {"Sky Harbor", 3660}},
     0,
     "Line 2, \"Sky Harbor\", repeats line 1, with 00:01:00 (3600 frames) more play time."},
    {"LessPlayTime",
     {{"Mole Run"}, {"Sky Harbor", 3660}, {"Sky Harbor", 60}},
     1,
     "Line 3, \"Sky Harbor\", repeats line 2, with 00:01:00 (3600 frames) less play time."},
    {"SamePlayTimeOtherBytes",
     {{"Sky Harbor", 60, "a"}, {"Sky Harbor", 60, "b"}},
     0,
     "Line 2, \"Sky Harbor\", repeats line 1, at the same play time with other bytes."},
    {"OtherTypeIsAnotherSave", {{"Sky Harbor", 60, "", 0}, {"Sky Harbor", 60, "", 1}}, -1, ""},
    {"ThirdCopyNamesTheFirst",
     {{"Sky Harbor", 10}, {"Sky Harbor", 20}, {"Sky Harbor", 10}},
     0,
     "Line 3, \"Sky Harbor\", repeats line 1, byte for byte."},
};

class RepeatTest : public testing::TestWithParam<RepeatCase>
{
};

TEST_P(RepeatTest, FindsTheHeldCopyAndReplacesItWhereItStands)
{
    const RepeatCase& c = GetParam();
    PaneSlots dest = PaneOf(c.dest);
    const int copy = static_cast<int>(c.dest.size()) - 1;
    const std::vector<Repeat> repeats = FindRepeats(dest, {copy});
    if (c.held < 0)
    {
        EXPECT_TRUE(repeats.empty());
        return;
    }
    // Asserted, since the code below indexes repeats[0].
    ASSERT_EQ(repeats.size(), 1u);
    EXPECT_EQ(repeats[0].held, c.held);
    EXPECT_EQ(RepeatText(dest, repeats[0], &Plain), c.text);

    // Taken before the replace, which empties this slot.
    const SlotRecord copied = dest[static_cast<std::size_t>(copy)];
    ASSERT_TRUE(ReplaceHeld(dest, repeats[0]));
    // The pane held copy + 1 saves and one slot was emptied, leaving copy.
    EXPECT_EQ(CountSlots(dest), copy);
    EXPECT_EQ(dest[static_cast<std::size_t>(c.held)], copied) << "in the held one's place";
    EXPECT_TRUE(IsEmptySlot(dest[static_cast<std::size_t>(copy)]));
    EXPECT_FALSE(ReplaceHeld(dest, repeats[0])) << "done once";
}

INSTANTIATE_TEST_SUITE_P(Copies, RepeatTest, testing::ValuesIn(kRepeats), test::CaseName{});

TEST(LinesOfSave, GivesEveryLineOfTheSave)
{
    const PaneSlots pane = PaneOf({{"A", 1}, {"B"}, {"A", 2}, {"A", 3, "", 0}, {"A", 4}});
    EXPECT_EQ(LinesOfSave(pane, 2), (std::vector<int>{0, 2, 4}));
    // Entry 3 has the same title but an explicit type 0, so it is a save apart from entries 0, 2
    // and 4.
    EXPECT_EQ(LinesOfSave(pane, 3), (std::vector<int>{3}));
    EXPECT_TRUE(LinesOfSave(pane, 7).empty());
}

} // namespace
} // namespace tarnwick
