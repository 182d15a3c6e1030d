/*
 * Checks how a slot table tells used slots from empty ones, adds up their sizes, and clears,
 * copies and swaps them. Each row of size and type pairs is written to the destination pane from
 * slot 0 up, then count and sum are compared with the row. The two follow different rules: the
 * count ends at the first empty slot, while the sum goes on past it.
 */
#include "image/slot_table.h"

#include "image/image_bytes.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <ostream>

#include <utility>
#include <vector>

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;

using test::image::Entry;

TEST(SlotTable, NewTableIsEmpty)
{
    SlotTable table;
    for (Pane pane : {Pane::Source, Pane::Destination})
    {
        EXPECT_EQ(CountSlots(table, pane), 0);
        EXPECT_EQ(GetSize(table, pane), 0);
    }
}

struct PaneCase
{
    const char* name;
    std::vector<std::pair<std::int16_t, std::int16_t>> sizeAndType; // slots 0.. in order
    int count;
    std::int32_t size;
};

// A slot is empty only when size and type are both zero, so either one alone makes an entry. Sizes
// 60, 0, 70 count as 1 but sum to 130. Forty slots of 1000 give 40000, more than a signed 16-bit
// size can hold, so the sum must be wider. With 41 slots filled the count stays at 40, yet the sum
// includes slot 40: 41 * 100 = 4100.
const PaneCase kPaneCases[] = {
    {"SizeZeroWithTypeIsEntry", {{0, 5}, {60, 0}}, 2, 60},
    {"SizeEightTypeZeroIsEntry", {{8, 0}}, 1, 8},
    {"CountStopsAtFirstEmpty", {{60, 0}, {0, 0}, {70, 1}}, 1, 130},
    {"AllBitsSetSizeAddsMinusOne", {{-1, 0}, {100, 1}}, 2, 99},
    {"FortyEntries", std::vector<std::pair<std::int16_t, std::int16_t>>(40, {1000, 0}), 40, 40000},
    {"FilledSlotFortyCountsForty", std::vector<std::pair<std::int16_t, std::int16_t>>(41, {100, 1}),
     40, 4100},
};

class PaneScan : public testing::TestWithParam<PaneCase>
{
};

TEST_P(PaneScan, CountsAndSums)
{
    const PaneCase& c = GetParam();
    SlotTable table;
    for (std::size_t i = 0; i < c.sizeAndType.size(); ++i)
        table.slot(Pane::Destination, static_cast<int>(i)) =
            Entry(c.sizeAndType[i].first, c.sizeAndType[i].second);
    EXPECT_EQ(CountSlots(table, Pane::Destination), c.count);
    EXPECT_EQ(CountSlots(table.pane(Pane::Destination)), c.count);
    EXPECT_EQ(GetSize(table, Pane::Destination), c.size);
    EXPECT_EQ(CountSlots(table, Pane::Source), 0);
}

// Row names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(SlotTable, PaneScan, testing::ValuesIn(kPaneCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(SlotTable, OnlySizeAndTypeMakeAnEntry)
{
    SlotTable table;
    SlotRecord& slot = table.slot(Pane::Source, 0);
    slot = Entry(0, 0, "NAMED", {1, 2, 3});
    slot.header.extra = 9;
    slot.header.frames = 9;
    slot.header.checksum = 9;
    EXPECT_TRUE(IsEmptySlot(slot));
    EXPECT_EQ(CountSlots(table, Pane::Source), 0);
}

TEST(SlotTable, ClearBlockEmptiesOneSlotOnly)
{
    SlotTable table;
    SlotRecord used = Entry(60, 1, "KEEP", std::vector<std::uint8_t>(12, 7));
    used.header.extra = -5;
    used.header.frames = 1234;
    used.header.checksum = 77;
    for (int i = 0; i < 3; ++i)
        table.slot(Pane::Destination, i) = used;
    // Same index in the other pane, to catch a clear that ignores the pane.
    table.slot(Pane::Source, 1) = used;

    ClearBlock(table, Pane::Destination, 1);

    const SlotRecord& cleared = table.slot(Pane::Destination, 1);
    BlockHeader expected;
    // A cleared title is spaces, not zero bytes; the other fields match a new header.
    expected.title.fill(' ');
    EXPECT_EQ(cleared.header, expected);
    EXPECT_TRUE(cleared.data.empty());
    // Slot 2 is still filled, but the count stops at the cleared slot 1.
    EXPECT_EQ(CountSlots(table, Pane::Destination), 1);
    EXPECT_EQ(table.slot(Pane::Destination, 2), used);
    EXPECT_EQ(table.slot(Pane::Source, 1), used);
}

TEST(SlotTable, CopyOwnsItsBody)
{
    SlotTable table;
    const SlotRecord original = Entry(52, 0, "ORIG", {1, 2, 3, 4});
    table.slot(Pane::Source, 0) = original;
    table.slot(Pane::Destination, 0) = table.slot(Pane::Source, 0);

    // If the two slots shared one body, this would empty the copy as well.
    ClearBlock(table, Pane::Source, 0);
    EXPECT_EQ(table.slot(Pane::Destination, 0), original);

    table.slot(Pane::Destination, 0).data[0] = 99;
    EXPECT_TRUE(table.slot(Pane::Source, 0).data.empty());
}

TEST(SlotTable, SwapExchangesWholeSlotsAndTwiceRestores)
{
    // The bodies differ in length, 12 bytes against 2, so a swap of headers alone would fail.
    const SlotRecord a = Entry(60, 0, "AAAA", std::vector<std::uint8_t>(12, 0xAA));
    const SlotRecord b = Entry(50, 2, "BB", {0xBB, 0xBB});
    SlotRecord x = a;
    SlotRecord y = b;

    SwapSlots(x, y);
    EXPECT_EQ(x, b);
    EXPECT_EQ(y, a);

    SwapSlots(x, y);
    EXPECT_EQ(x, a);
    EXPECT_EQ(y, b);
}

} // namespace
} // namespace tarnwick
