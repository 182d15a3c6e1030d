/*
 * Checks the three-line summary of the destination pane: free bytes, used bytes with a percentage,
 * and free slots. Each row lists header sizes, which SizedEntries turns into records and FillPane
 * puts into a fresh table from a given slot on. The whole text is compared, line ends included.
 */
#include "display/listing.h"

#include "display/entry_builders.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick
{
namespace
{

using test::FillPane;
using test::MakeEntry;

std::vector<SlotRecord> SizedEntries(const std::vector<std::int16_t>& sizes)
{
    std::vector<SlotRecord> records;
    for (std::int16_t size : sizes)
    {
        SlotRecord r = MakeEntry("E");
        // Replaces the size MakeEntry worked out, so the one-byte body no longer matches it; the
        // expected sums follow this header field alone.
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

// Free space is 57340 less the sizes. Every percentage here equals 100 less free * 100 / 65536
// rounded down: 323 used leaves 57017, 87.001 becomes 87 and 13% shows, while 324 leaves 57016,
// 86.9995 becomes 86 and 14% shows. Below zero it still rounds down: -2660 gives -4.06, then -5,
// so 105%.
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

} // namespace
} // namespace tarnwick
