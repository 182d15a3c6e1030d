/*
 * Checks how a pane's slots turn into lines on screen, with fake list boxes and labels in place of
 * widgets. Each test fills its own SlotTable, calls one function and reads back the fake's lines,
 * selection or caption, so no test depends on another. refreshlisting rebuilds the list of titles
 * and, for Destination, the statistics caption. DispStats writes the details of one slot, and
 * ShowSelectedDetails gets to the same details from the line selected in a list.
 */
#include "window/pane_lists.h"

#include "display/entry_builders.h"
#include "display/listing.h"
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
using test::TitleBytes;
using namespace std::string_literals;

// nullopt is an empty slot.
using SlotTitles = std::vector<std::optional<std::string>>;

// A title's position in slots is its slot number, and slots beyond the end of the vector stay
// empty.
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

// The s suffix keeps the bytes after a NUL; without it "\0B" would be an empty string. A used slot
// whose title starts with NUL gives a blank line and the listing goes on, while an empty slot ends
// it, so "D" after the gap is not listed. The full-width titles are 32 characters, as in 2 spaces
// + "AB" + 28 spaces. The last row also holds kSlotsPerPane to 40.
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
    for (Pane pane : {Pane::Source, Pane::Destination})
    {
        SCOPED_TRACE(static_cast<int>(pane));
        SlotTable table;
        const SlotTitles& slots = GetParam().slots;
        for (std::size_t i = 0; i < slots.size(); ++i)
        {
            // The header alone is copied, so the listing has to work without any entry data.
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
        // -1 means no selection: the old index 1 must not carry over to a new line. The refresh
        // must not count as a click either.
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
    // Compared with DestStatsText for the same table, so the wording of the statistics can change
    // without touching this test.
    EXPECT_EQ(ldeststats.caption, DestStatsText(table));
    EXPECT_EQ(slist2.lines, (std::vector<std::string>{"One", "Two"}));
}

TEST(RefreshListing, SourceLeavesStatisticsAlone)
{
    // Two starting captions are needed: the filled one shows up a refresh that clears the label,
    // and the empty one a refresh that writes to it.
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

TEST(DispStatsTest, FiveLinesOfTheChosenPaneReplaceOldOnes)
{
    SlotTable table;
    SlotRecord src = MakeEntry("Source one");
    SlotRecord dest;
    dest.header.size = 60;
    dest.header.type = 7;
    dest.header.checksum = 1234;
    dest.data.assign(12, 0xAB);
    dest.header.title = TitleBytes(" Dest ", ' ');
    // At 60 frames a second, 3661 frames are 61 whole seconds and one frame over, shown as
    // 00:01:01. The title loses its outer spaces here, though the list of titles keeps them.
    // Source slot 1 holds another entry, so reading the wrong pane would show.
    dest.header.frames = 3600 + 61;
    dest.header.extra = 99;
    table.slot(Pane::Source, 1) = src;
    table.slot(Pane::Destination, 1) = dest;
    FakeListBox tar;
    tar.lines = {"stale"};

    DispStats(table, Pane::Destination, 1, tar);

    // An unknown type still gets its checksum line after it.
    EXPECT_EQ(tar.lines,
              (std::vector<std::string>{"Title: Dest", " Time: 00:01:01", " Size: 60 (60)",
                                        " Type: 7 (Unknown)", " CS: 1234"}));
    EXPECT_EQ(tar.clicks, 0);
}

TEST(DispStatsTest, NoSelectionLeavesListUntouched)
{
    SlotTable table;
    table.slot(Pane::Source, 0) = MakeEntry("A");
    // Two values below the range and the first one above it. Slot 0 is filled, so an index pulled
    // back into range would replace "kept" with its details.
    for (int subind : {-1, -2, kSlotsPerPane})
    {
        SCOPED_TRACE(subind);
        FakeListBox tar;
        tar.lines = {"kept"};
        tar.selected = 0;
        DispStats(table, Pane::Source, subind, tar);
        EXPECT_EQ(tar.lines, std::vector<std::string>{"kept"});
        EXPECT_EQ(tar.selected, 0);
    }
}

TEST(ShowSelectedDetailsTest, ClearsThenShowsSelection)
{
    SlotTable table;
    table.slot(Pane::Source, 0) = MakeEntry("First");
    table.slot(Pane::Source, 1) = MakeEntry("Second");
    FakeListBox slist1;
    slist1.lines = {"First", "Second"};
    FakeListBox List2;

    slist1.selected = 1;
    List2.lines = {"stale"};
    ShowSelectedDetails(table, Pane::Source, slist1, List2);
    ASSERT_EQ(List2.ListCount(), 5);
    EXPECT_EQ(List2.lines[0], "Title: Second");

    // DispStats leaves the box alone when nothing is selected, so ShowSelectedDetails has to clear
    // it itself, or the details of "Second" would stay on screen.
    slist1.selected = -1;
    ShowSelectedDetails(table, Pane::Source, slist1, List2);
    EXPECT_EQ(List2.ListCount(), 0);
}

} // namespace
} // namespace tarnwick
