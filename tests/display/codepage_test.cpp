/*
 * Converts text between Windows-1252 bytes and UTF-8 and checks the result in both directions. One
 * table holds pairs that must convert either way; the other holds UTF-8 that is malformed or has
 * no such byte and must turn into question marks. A separate test sends all 256 byte values there
 * and back in one string.
 */
#include "display/codepage.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick
{
namespace
{

TEST(CodePage, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

struct Mapping
{
    const char* name;
    // Strings rather than pointers, because a zero byte would end a plain literal; the Nul row
    // builds its byte by count.
    std::string byte;
    std::string utf8;
};

const Mapping kMappings[] = {
    {"Ascii", "A", "A"},
    {"Nul", std::string(1, '\0'), std::string(1, '\0')},
    {"Euro", "\x80", "\xE2\x82\xAC"},
    {"LowQuote", "\x82", "\xE2\x80\x9A"},
    {"TradeMark", "\x99", "\xE2\x84\xA2"},
    {"YDiaeresis", "\x9F", "\xC5\xB8"},
    {"UndefinedKeepsC1", "\x81", "\xC2\x81"},
    {"UndefinedNinetyD", "\x9D", "\xC2\x9D"},
    {"NoBreakSpace", "\xA0", "\xC2\xA0"},
    {"EAcute", "\xE9", "\xC3\xA9"},
    {"YDiaeresisSmall", "\xFF", "\xC3\xBF"},
};

class CodePageMapping : public testing::TestWithParam<Mapping>
{
};

TEST_P(CodePageMapping, BothWays)
{
    EXPECT_EQ(Cp1252ToUtf8(GetParam().byte), GetParam().utf8);
    EXPECT_EQ(Utf8ToCp1252(GetParam().utf8), GetParam().byte);
}

INSTANTIATE_TEST_SUITE_P(Known, CodePageMapping, testing::ValuesIn(kMappings), test::CaseName());

struct Unmapped
{
    const char* name;
    std::string utf8;
    std::string expected;
};

// A well-formed character gives one mark whatever its length, so the four bytes of U+1F600 give
// one. Malformed input gives one per byte, so the surrogate ED A0 80 gives three.
const Unmapped kUnmapped[] = {
    {"OutsideCodePage", "a\xE2\x82\xB9z", "a?z"},  // U+20B9
    {"C1WithoutByte", "\xC2\x80", "?"},            // U+0080; 0x80 is the euro
    {"FourByteSequence", "\xF0\x9F\x98\x80", "?"}, // U+1F600
    {"StrayContinuation",
     "\x80"
     "A",
     "?A"},
    {"CutSequence", "A\xC3", "A?"},
    {"Overlong", "\xC0\xAF", "??"},
    {"Surrogate", "\xED\xA0\x80", "???"},
};

class CodePageUnmapped : public testing::TestWithParam<Unmapped>
{
};

TEST_P(CodePageUnmapped, BecomesQuestionMark)
{
    EXPECT_EQ(Utf8ToCp1252(GetParam().utf8), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Text, CodePageUnmapped, testing::ValuesIn(kUnmapped), test::CaseName());

} // namespace
} // namespace tarnwick
