/*
 * Brings saves from a source pane into a destination pane and checks both the resulting slots and
 * the report of what happened. The table rows describe the panes as short lists of saves, which
 * PaneOf turns into slots; CopyNewer then changes the destination in place and returns the copied,
 * replaced, refused and differing entries. Two further tests cover the mode that only adds new
 * titles and the refusal of a save that would not fit in an image.
 */
#include "edit/copy_newer.h"

#include "display/entry_builders.h"
#include "image/save_image.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;
using S = test::Save;

// All titles differ and the play time is 1, so any source save with a higher time and one of these
// titles counts as newer.
std::vector<S> Numbered(int count)
{
    std::vector<S> saves;
    for (int i = 0; i < count; ++i)
        saves.push_back({"D" + std::to_string(i), 1});
    return saves;
}

std::vector<S> With(std::vector<S> saves, const std::vector<S>& more)
{
    saves.insert(saves.end(), more.begin(), more.end());
    return saves;
}

// Source and destination slots as the result names them.
using Pairs = std::vector<std::pair<int, int>>;

// Reduces each entry to its slot numbers, so that a row can state the expected report as plain
// pairs.
Pairs Of(const std::vector<NewerCopy>& copies)
{
    Pairs p;
    for (const NewerCopy& c : copies)
        p.emplace_back(c.source, c.dest);
    return p;
}

struct NewerCase
{
    const char* name;
    std::vector<S> source;
    std::vector<S> dest;
    std::vector<S> after;
    Pairs copied;
    Pairs replaced;
    std::vector<NewerRefusal> refused;
    Pairs differing;
};

// Repeated titles pair up in order: of the source times 1, 9, 3 against 1, 4, the second replaces
// the 4 and the third, without a partner, is appended. Where both sides hold the same two saves in
// another order nothing may change; pairing by position alone would put the 2 over the 1 and lose
// it. A refusal does not end the run, so later saves are still handled.
const NewerCase kCases[] = {
    {"NothingToDo", {{"A", 5}}, {{"A", 5}}, {{"A", 5}}, {}, {}, {}, {}},
    {"NewAppended", {{"B", 5}}, {{"A", 1}}, {{"A", 1}, {"B", 5}}, {{0, 1}}, {}, {}, {}},
    {"NewerReplacedWhereItStands",
     {{"B", 9}},
     {{"A", 1}, {"B", 2}, {"C", 3}},
     {{"A", 1}, {"B", 9}, {"C", 3}},
     {},
     {{0, 1}},
     {},
     {}},
    {"OlderLeftAlone", {{"A", 1}}, {{"A", 2}}, {{"A", 2}}, {}, {}, {}, {}},
    {"SamePlayTimeOtherBytesLeftAlone",
     {{"A", 2, "x"}},
     {{"A", 2, "y"}},
     {{"A", 2, "y"}},
     {},
     {},
     {},
     {{0, 0}}},
    {"RepeatedTitleInOrder",
     {{"A", 1}, {"A", 9}, {"A", 3}},
     {{"A", 1}, {"A", 4}},
     {{"A", 1}, {"A", 9}, {"A", 3}},
     {{2, 2}},
     {{1, 1}},
     {},
     {}},
    {"RepeatedTitleInAnotherOrderKeepsBothCopies",
     {{"A", 1}, {"A", 2}},
     {{"A", 2}, {"A", 1}},
     {{"A", 2}, {"A", 1}},
     {},
     {},
     {},
     {}},
    {"CfgRefusedOthersGoOn",
     {{"CFG", 1, "", 2}, {"B", 1}},
     {},
     {{"B", 1}},
     {{1, 0}},
     {},
     {NewerRefusal::Cfg},
     {}},
    {"NewerCfgRefusedToo",
     {{"CFG", 9, "", 2}},
     {{"CFG", 1, "", 2}},
     {{"CFG", 1, "", 2}},
     {},
     {},
     {NewerRefusal::Cfg},
     {}},
    {"FullRefusesNewButReplaces",
     {{"X", 1}, {"D3", 7}},
     Numbered(40),
     []
     {
         // The full pane stays as it was except for slot 3, where the newer D3 needs no free slot.
         std::vector<S> d = Numbered(40);
         d[3].frames = 7;
         return d;
     }(),
     {},
     {{1, 3}},
     {NewerRefusal::Limit},
     {}},
    {"FillsTheFortieth",
     {{"X", 1}, {"Y", 1}},
     Numbered(39),
     With(Numbered(39), {{"X", 1}}),
     {{0, 39}},
     {},
     {NewerRefusal::Limit},
     {}},
};

class CopyNewerCase : public testing::TestWithParam<NewerCase>
{
};

TEST_P(CopyNewerCase, BringsOverWhatIsNewOrNewer)
{
    const NewerCase& c = GetParam();
    const PaneSlots source = test::PaneOf(c.source);
    PaneSlots dest = test::PaneOf(c.dest);
    const CopyNewerResult r = CopyNewer(source, dest);
    // PaneOf clears the slots behind the saves, so this also checks that nothing was left in the
    // unused ones.
    EXPECT_EQ(dest, test::PaneOf(c.after));
    EXPECT_EQ(Of(r.copied), c.copied);
    EXPECT_EQ(Of(r.replaced), c.replaced);
    // Only the reasons and their order are compared here; which entry was refused is checked in
    // the last test.
    std::vector<NewerRefusal> refused;
    for (const NewerRefused& x : r.refused)
        refused.push_back(x.refusal);
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(Of(r.differing), c.differing);
    // Refused and differing saves do not count as a change.
    EXPECT_EQ(r.changed(), !c.copied.empty() || !c.replaced.empty());
}

INSTANTIATE_TEST_SUITE_P(CopyNewer, CopyNewerCase, testing::ValuesIn(kCases), test::CaseName());

TEST(CopyNewer, NewOnlyLeavesOlderCopiesAlone)
{
    PaneSlots dest = test::PaneOf({{"A", 1}});
    const CopyNewerResult r =
        CopyNewer(test::PaneOf({{"A", 9}, {"B", 1}}), dest, NewerScope::NewOnly);
    EXPECT_EQ(Of(r.copied), (Pairs{{1, 1}}));
    EXPECT_TRUE(r.replaced.empty());
    EXPECT_EQ(dest, test::PaneOf({{"A", 1}, {"B", 1}}));
}

TEST(CopyNewer, RefusesWhatWouldNotFitInAnImageAndGoesOn)
{
    // Two bodies of 30,000 bytes fit in an image, three do not.
    const std::string body(30000, 'b');
    PaneSlots dest = test::PaneOf({{"A", 1, body}});
    // Even with title and header a save stays near 30,050 bytes, below the 32,767 that the 16-bit
    // size field can hold.
    const PaneSlots source = test::PaneOf({{"Big", 1, body}, {"Huge", 1, body}, {"Small", 1}});
    const CopyNewerResult r = CopyNewer(source, dest);
    // Small goes into slot 2, directly behind Big, so the refused save leaves no gap.
    EXPECT_EQ(Of(r.copied), (Pairs{{0, 1}, {2, 2}}));
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_EQ(r.refused[0].refusal, NewerRefusal::Space);
    EXPECT_EQ(r.refused[0].entry.source, 1);
    EXPECT_EQ(dest, test::PaneOf({{"A", 1, body}, {"Big", 1, body}, {"Small", 1}}));
}

} // namespace
} // namespace tarnwick
