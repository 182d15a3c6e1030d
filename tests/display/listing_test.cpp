/*
 * Lists the titles of a pane and works out the space figures of the destination pane. One table
 * checks the text of DestStatsText for given entry sizes; another runs refreshlisting on both
 * panes and compares the lines, the selection and the clicks. The last two tests cover the link
 * between them: refreshing the destination rewrites the statistics label, refreshing the source
 * does not.
 */
#include "display/listing.h"

#include "display/entry_builders.h"
#include "support/doubles.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnwick
{
namespace
{

using test::FakeLabel;
using test::FakeListBox;
using test::FillPane;
using test::MakeEntry;
using namespace std::string_literals;

// Overwrites only the size field and leaves the one-byte body alone, so totals beyond the
// capacity, or a negative size, need no matching data.
std::vector<SlotRecord> SizedEntries(const std::vector<std::int16_t>& sizes)
{
    std::vector<SlotRecord> records;
    for (std::int16_t size : sizes)
    {
        SlotRecord r = MakeEntry("E");
        r.header.size = size;
        records.push_back(r);
    }
    return records;
}

struct StatsCase
{
    const char* name;
    std::vector<std::int16_t> sizes; // destination slots, consecutive
    int first;                       // slot of the first size
    const char* expected;
};

// Free space is 57340 minus the sum of the sizes. The percentage in these rows equals 100 minus
// the floor of free * 100 / 65536. With 323 used, 57017 gives 87 and so 13%; with 324 used, 57016
// gives 86 and so 14%. Over capacity, -2660 floors to -5, which makes 105%.
const StatsCase kStatsCases[] = {
    {"EmptyDestination", {}, 0, "Free Space=57340bytes\r\nUsed Space=0 (13%)\r\nFree Slots=40/40"},
    {"Used323StillThirteen",
     {323},
     0,
     "Free Space=57017bytes\r\nUsed Space=323 (13%)\r\nFree Slots=39/40"},
    {"Used324FirstFourteen",
     {324},
     0,
     "Free Space=57016bytes\r\nUsed Space=324 (14%)\r\nFree Slots=39/40"},
    {"ExactlyCapacity",
     {30000, 27340},
     0,
     "Free Space=0bytes\r\nUsed Space=57340 (100%)\r\nFree Slots=38/40"},
    {"OverCapacityFloorsDown",
     {30000, 30000},
     0,
     "Free Space=-2660bytes\r\nUsed Space=60000 (105%)\r\nFree Slots=38/40"},
    {"Used16384",
     {16384},
     0,
     "Free Space=40956bytes\r\nUsed Space=16384 (38%)\r\nFree Slots=39/40"},
    {"FortyEntriesNoFreeSlot", std::vector<std::int16_t>(40, 48), 0,
     "Free Space=55420bytes\r\nUsed Space=1920 (16%)\r\nFree Slots=0/40"},
    // Sizes add over every slot, while slots count only the run from slot 0.
    {"StrayBehindEmptySlot0",
     {100},
     3,
     "Free Space=57240bytes\r\nUsed Space=100 (13%)\r\nFree Slots=40/40"},
    {"NegativeSizeAddsNegative",
     {-1},
     0,
     "Free Space=57341bytes\r\nUsed Space=-1 (13%)\r\nFree Slots=39/40"},
};

class DestStats : public testing::TestWithParam<StatsCase>
{
};

TEST_P(DestStats, ShowsFreeUsedAndSlots)
{
    SlotTable table;
    FillPane(table, Pane::Destination, SizedEntries(GetParam().sizes), GetParam().first);
    EXPECT_EQ(DestStatsText(table), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Figures, DestStats, testing::ValuesIn(kStatsCases), test::CaseName());

// nullopt is an empty slot.
using SlotTitles = std::vector<std::optional<std::string>>;

struct ListingCase
{
    const char* name;
    SlotTitles slots;
    std::vector<std::string> expected;
};

SlotTitles Repeat(int count, const std::string& title)
{
    return SlotTitles(static_cast<std::size_t>(count), title);
}

// A title that starts with a NUL still belongs to a used slot and gives an empty line, whereas an
// empty slot ends the list even when entries follow it. Bytes above 0x7F come through unconverted.
// The row with spaces fills all 32 bytes (2 + 2 + 28), so it has no NUL to stop at.
const ListingCase kListingCases[] = {
    {"EmptyPane", {}, {}},
    {"NulFirstTitleIsEmptyLine", {"A", "\0B"s, "C"}, {"A", "", "C"}},
    {"ThirtyTwoCharsWithoutNul",
     {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
     {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"}},
    {"SpacesKeptAtBothEnds", {"  AB" + std::string(28, ' ')}, {"  AB" + std::string(28, ' ')}},
    {"EndsAtFirstNul", {"AB\0CD"s}, {"AB"}},
    {"HighBytesCarriedAsBytes", {"\xE9t\xE9\x80"}, {"\xE9t\xE9\x80"}},
    {"Slot0EmptyGivesEmptyList", {std::nullopt, "B", "C"}, {}},
    {"StopsAtFirstEmptySlot", {"A", "B", std::nullopt, "D"}, {"A", "B"}},
    {"AllSlotsUsedListsForty", Repeat(kSlotsPerPane, "X"), std::vector<std::string>(40, "X")},
};

class PaneListing : public testing::TestWithParam<ListingCase>
{
};

TEST_P(PaneListing, ListsTitlesUpToFirstNul)
{
    // The titles must come out the same for both panes, although only the destination also updates
    // the label.
    for (Pane pane : {Pane::Source, Pane::Destination})
    {
        SCOPED_TRACE(static_cast<int>(pane));
        SlotTable table;
        const SlotTitles& slots = GetParam().slots;
        for (std::size_t i = 0; i < slots.size(); ++i)
        {
            // Only the header is copied and the body stays empty, so the listing has to work from
            // the header alone. Slots given as nullopt keep the state of a new table.
            if (slots[i])
                table.slot(pane, static_cast<int>(i)).header = MakeEntry(*slots[i]).header;
        }
        // A stale list with a selection, as an earlier refresh leaves it.
        FakeListBox list;
        list.lines = {"old 1", "old 2"};
        list.selected = 1;
        FakeLabel label;
        refreshlisting(table, pane, list, label);
        EXPECT_EQ(list.lines, GetParam().expected);
        // The old selection pointed into the old lines, so it is dropped, and rebuilding the list
        // must not count as a click.
        EXPECT_EQ(list.selected, -1);
        EXPECT_EQ(list.clicks, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Titles, PaneListing, testing::ValuesIn(kListingCases), test::CaseName());

TEST(RefreshListing, DestinationRewritesStatistics)
{
    SlotTable table;
    FillPane(table, Pane::Destination, {MakeEntry("One"), MakeEntry("Two")});
    FakeListBox slist2;
    FakeLabel ldeststats;
    ldeststats.caption = "old";
    refreshlisting(table, Pane::Destination, slist2, ldeststats);
    // Compared with the function rather than a fixed text, since the figures themselves are
    // checked by the table above.
    EXPECT_EQ(ldeststats.caption, DestStatsText(table));
    EXPECT_EQ(slist2.lines, (std::vector<std::string>{"One", "Two"}));
}

TEST(RefreshListing, SourceLeavesStatisticsAlone)
{
    // The empty caption shows that the source refresh does not fill in a blank label, the other
    // that it does not overwrite or clear an existing one.
    for (const char* before : {"Free Space=1bytes", ""})
    {
        SlotTable table;
        FillPane(table, Pane::Source, {MakeEntry("Src")});
        FakeListBox slist1;
        FakeLabel ldeststats;
        ldeststats.caption = before;
        refreshlisting(table, Pane::Source, slist1, ldeststats);
        EXPECT_EQ(ldeststats.caption, before);
        EXPECT_EQ(slist1.lines, std::vector<std::string>{"Src"});
    }
}

} // namespace
} // namespace tarnwick
