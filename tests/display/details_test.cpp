/*
 * Checks the text shown for one slot record: numbers padded with zeros, play time from a frame
 * count, and the detail lines built from header and body. Each group is a table of rows run
 * through one parameterized test, with the row's name as the test's name. The rows lean towards
 * the odd edges, such as negative numbers, titles with inner NULs and sizes that disagree with the
 * body, so they fix the exact behaviour there.
 */
#include "display/details.h"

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

using test::MakeEntry;
using test::TitleBytes;
using namespace std::string_literals;

struct PadCase
{
    const char* name;
    std::int64_t value;
    int width;
    const char* expected;
};

// The width counts the minus sign, and zeros go in front of it: -1 is two characters, so width 2
// adds nothing and width 3 gives "0-1". A number wider than the width is never cut.
const PadCase kPadCases[] = {
    {"OneDigitFilled", 5, 2, "05"},     {"Zero", 0, 2, "00"},
    {"WiderThanWidth", 123, 2, "123"},  {"NegativeNotFilled", -1, 2, "-1"},
    {"ZerosBeforeMinus", -1, 3, "0-1"}, {"WidthZero", 7, 0, "7"},
};

class PadZerosTest : public testing::TestWithParam<PadCase>
{
};

TEST_P(PadZerosTest, FillsInFront)
{
    EXPECT_EQ(PadZeros(GetParam().value, GetParam().width), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, PadZerosTest, testing::ValuesIn(kPadCases), test::CaseName());

struct TimeCase
{
    const char* name;
    std::int32_t frames;
    const char* expected;
};

// Sixty frames make a second, so an hour is 60 * 60 * 60 frames.
constexpr std::int32_t kHour = 216000;

// Each quotient is rounded down and the remainder keeps the sign of the frames. For -61 the hours
// are -1 with -61 left, the minutes -1 with -61 left, and the seconds floor(-61 / 60) = -2, hence
// "-1:-1:-2". For -3600 nothing is left after the minutes, so the seconds are 00.
const TimeCase kTimeCases[] = {
    {"Zero", 0, "00:00:00"},
    {"JustUnderASecond", 59, "00:00:00"},
    {"OneSecond", 60, "00:00:01"},
    {"JustUnderAMinute", 3600 - 1, "00:00:59"},
    {"OneMinute", 3600, "00:01:00"},
    {"JustUnderAnHour", kHour - 1, "00:59:59"},
    {"OneHour", kHour, "01:00:00"},
    {"MixedWithSpareFrames", 5 * kHour + 7 * 3600 + 9 * 60 + 30, "05:07:09"},
    {"HundredHours", 100 * kHour, "100:00:00"},
    {"Int32Max", std::numeric_limits<std::int32_t>::max(), "9942:03:14"},
    {"MinusOne", -1, "-1:-1:-1"},
    {"MinusSixty", -60, "-1:-1:-1"},
    {"MinusSixtyOne", -61, "-1:-1:-2"},
    {"MinusOneMinute", -3600, "-1:-1:00"},
    {"MinusOneHour", -kHour, "-1:00:00"},
    {"JustBelowMinusOneHour", -kHour - 1, "-2:-1:-1"},
    {"Int32Min", std::numeric_limits<std::int32_t>::min(), "-9943:-4:-15"},
};

class PlayTimeTest : public testing::TestWithParam<TimeCase>
{
};

TEST_P(PlayTimeTest, FloorsQuotientsKeepsRemainderSign)
{
    EXPECT_EQ(PlayTime(GetParam().frames), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Frames, PlayTimeTest, testing::ValuesIn(kTimeCases), test::CaseName());

// One detail line of a record built from a plain entry.
struct LineCase
{
    const char* name;
    SlotRecord record;
    int line;
    std::string expected;
};

SlotRecord WithTitle(const std::array<std::uint8_t, kTitleSize>& title)
{
    SlotRecord r = MakeEntry("x");
    r.header.title = title;
    return r;
}

// Sets the header's size apart from the body's length, so a row can make the two disagree.
SlotRecord WithHeader(std::int16_t size, std::int16_t type, std::int32_t checksum,
                      std::size_t bodyBytes)
{
    SlotRecord r;
    r.header.size = size;
    r.header.type = type;
    r.header.checksum = checksum;
    r.data.assign(bodyBytes, 0xAB);
    return r;
}

// Spaces are trimmed at the ends of the 32 bytes, and the title then stops at its first NUL;
// spaces in front of a NUL fill therefore stay. The s suffix keeps a NUL inside a literal, which
// would otherwise end the text there. The size line gives the header's figure, then 48 plus the
// body's bytes: 52 bytes give (100), none give (48).
const LineCase kLineCases[] = {
    {"TitleLeadingSpacesBeforeNuls", WithTitle(TitleBytes("  AB")), 0, "Title: AB"},
    {"TitleTrailingSpaces", WithTitle(TitleBytes("AB", ' ')), 0, "Title: AB"},
    {"TitleAllSpaces", WithTitle(TitleBytes("", ' ')), 0, "Title: "},
    {"TitleSpacesBeforeNulFillStay", WithTitle(TitleBytes("AB  ")), 0, "Title: AB  "},
    {"TitleInnerSpacesStay", WithTitle(TitleBytes(" A  B", ' ')), 0, "Title: A  B"},
    {"TitleNulFirst", WithTitle(TitleBytes("\0 AB"s, ' ')), 0, "Title: "},
    {"TitleEndsAtFirstNul", WithTitle(TitleBytes("AB\0CD"s, ' ')), 0, "Title: AB"},
    {"TitleWholeThirtyTwo", WithTitle(TitleBytes("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")), 0,
     "Title: ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
    {"SizeWithFullBody", WithHeader(100, 0, 0, 52), 2, " Size: 100 (100)"},
    {"SizeTopBitSetIsNegative", WithHeader(-32768, 0, 0, 0), 2, " Size: -32768 (48)"},
    {"SizeConfigWithoutBody", WithHeader(200, 2, 0, 0), 2, " Size: 200 (48)"},
    {"TypeSaveState", WithHeader(48, 0, 0, 0), 3, " Type: 0 (Save State)"},
    {"TypeSramSave", WithHeader(48, 1, 0, 0), 3, " Type: 1 (SRAM Save)"},
    {"TypeConfig", WithHeader(48, 2, 0, 0), 3, " Type: 2 (Config)"},
    {"TypeUnknownAbove", WithHeader(48, 7, 0, 0), 3, " Type: 7 (Unknown)"},
    {"TypeUnknownNegative", WithHeader(8, -8, 0, 0), 3, " Type: -8 (Unknown)"},
    {"ChecksumAllBitsSet", WithHeader(48, 0, -1, 0), 4, " CS: -1"},
    {"ChecksumLargest", WithHeader(48, 0, std::numeric_limits<std::int32_t>::max(), 0), 4,
     " CS: 2147483647"},
};

class DetailLine : public testing::TestWithParam<LineCase>
{
};

TEST_P(DetailLine, Shows)
{
    const auto lines = DetailLines(GetParam().record);
    // Asserted, not just expected, because the next line indexes the result.
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[static_cast<std::size_t>(GetParam().line)], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Fields, DetailLine, testing::ValuesIn(kLineCases), test::CaseName());

} // namespace
} // namespace tarnwick
