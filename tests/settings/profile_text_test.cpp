/*
 * Checks reading and writing single keys in INI text held in strings, with no file involved.
 * Reading is checked alone first; the write tables then compare the complete text after a change
 * and read the value back, so the writer's quoting and the reader's unquoting are held to each
 * other. The round trips add a second write to show that one key's change leaves another key's
 * value intact.
 */
#include "settings/settings.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick
{
namespace
{

struct ReadCase
{
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    // An absent key and an empty value both read as "", so a caller cannot tell them apart by the
    // result.
    const char* expected;
};

// The first match decides, for sections as for keys: a first section without the key ends the
// search, and an empty first value wins over a later one. Letter case is ignored for ASCII only,
// so the bytes C3 A9 and C3 89 remain different names. Blanks are trimmed first, then at most one
// pair of equal quotes is removed: ""a"" becomes "a" with one quote left on each side, while a
// lone or mismatched quote stays.
const ReadCase kReadCases[] = {
    {"EmptyText", "", "sram8", "src", ""},
    {"MissingSection", "[other]\nsrc=a\n", "sram8", "src", ""},
    {"MissingKey", "[sram8]\ndest=a\n", "sram8", "src", ""},
    {"KeyOfAnotherSection", "[sram8]\n[other]\nsrc=a\n", "sram8", "src", ""},
    {"Plain", "[sram8]\nsrc=C:\\saves\\game.sav\n", "sram8", "src", "C:\\saves\\game.sav"},
    {"KeyInCapitals", "[sram8]\nSRC=a\n", "sram8", "src", "a"},
    {"SectionInOtherCase", "[SRAM8]\nsrc=a\n", "sram8", "src", "a"},
    {"AskedInCapitals", "[sram8]\nsrc=a\n", "SRAM8", "SRC", "a"},
    {"NonAsciiNotFolded", "[\xC3\xA9t\xC3\xA9]\nsrc=a\n", "\xC3\x89T\xC3\x89", "src", ""},
    {"BlanksAroundEverything", "  [ sram8 ]  \n \t src \t=\t a b \t\n", "sram8", "src", "a b"},
    {"DoubleQuotes", "[sram8]\nsrc=\" a \"\n", "sram8", "src", " a "},
    {"SingleQuotes", "[sram8]\nsrc= 'a' \n", "sram8", "src", "a"},
    {"MismatchedQuotesKept", "[sram8]\nsrc=\"a'\n", "sram8", "src", "\"a'"},
    {"LoneQuoteKept", "[sram8]\nsrc=\"\n", "sram8", "src", "\""},
    {"OnlyOnePairRemoved", "[sram8]\nsrc=\"\"a\"\"\n", "sram8", "src", "\"a\""},
    {"EmptyValue", "[sram8]\nsrc=\nsrc=b\n", "sram8", "src", ""},
    {"EqualsInValue", "[sram8]\nsrc=a=b\n", "sram8", "src", "a=b"},
    {"FirstSectionWins", "[sram8]\nsrc=first\n[sram8]\nsrc=second\n", "sram8", "src", "first"},
    {"OnlyFirstSectionSearched", "[sram8]\ndest=a\n[sram8]\nsrc=b\n", "sram8", "src", ""},
    {"FirstKeyWins", "[sram8]\nsrc=first\nSrc=second\n", "sram8", "src", "first"},
    {"KeyBeforeAnySectionIgnored", "src=a\n[sram8]\n", "sram8", "src", ""},
    {"LineWithoutEqualsIsNoKey", "[sram8]\nsrc\nsrc=b\n", "sram8", "src", "b"},
    {"TextAfterBracketIgnored", "[sram8] old tool\nsrc=a\n", "sram8", "src", "a"},
    {"UnclosedBracketIsNeitherSectionNorKey", "[sram8]\n[src=x\nsrc=a\n", "sram8", "src", "a"},
    {"CrlfEndings", "[sram8]\r\nsrc=a\r\ndest=b\r\n", "sram8", "dest", "b"},
    {"CrEndings", "[sram8]\rsrc=a\rdest=b\r", "sram8", "src", "a"},
    {"MixedEndings", "[x]\r\n[sram8]\rsrc=a\ndest=b", "sram8", "dest", "b"},
    {"LastLineWithoutEnding", "[sram8]\nsrc=a", "sram8", "src", "a"},
    {"ByteOrderMarkBeforeFirstSection", "\xEF\xBB\xBF[sram8]\nsrc=a\n", "sram8", "src", "a"},
    {"Utf8ValueAsBytes", "[sram8]\nsrc=/home/j\xC3\xB6rg/a.sav\n", "sram8", "src",
     "/home/j\xC3\xB6rg/a.sav"},
    {"EmptySectionNameNeverMatches", "[]\nsrc=a\n", "", "src", ""},
    {"EmptyKeyNeverMatches", "[sram8]\n=a\n", "sram8", "", ""},
};

class ProfileRead : public testing::TestWithParam<ReadCase>
{
};

TEST_P(ProfileRead, FindsValue)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(ReadProfileString(c.text, c.section, c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileRead, testing::ValuesIn(kReadCases), test::CaseName());

struct WriteCase
{
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    // The complete text, so a change to any other line, blank or line ending also fails the case.
    const char* after;
};

// A new key goes after the last key of the first matching section, ahead of closing blank lines,
// and takes the first line ending found in the text, or LF if there is none.
// LoneCrBeforeLfDoesNotSwallowLine shows the exception: the first ending is CR, but the next byte
// is the LF of a blank line. Adding dest=b with CR alone would join the two into one CRLF and lose
// that line, so CRLF is written before the LF.
const WriteCase kWriteCases[] = {
    {"NewText", "", "sram8", "src", "a", "[sram8]\nsrc=a\n"},
    {"ReplaceKeepsSiblings", "[tool]\nx=1\n[sram8]\nsrc=old\ndest=d\n[initdirs]\nother=2\n",
     "sram8", "src", "new", "[tool]\nx=1\n[sram8]\nsrc=new\ndest=d\n[initdirs]\nother=2\n"},
    {"ReplaceKeepsSpellingSpacingAndEnding", "[sram8]\r\n  SRC = old  \r\nx=1\r\n", "sram8", "src",
     "new", "[sram8]\r\n  SRC = new\r\nx=1\r\n"},
    {"ReplaceQuotedValue", "[sram8]\nsrc=\"a b\"\n", "sram8", "src", "c", "[sram8]\nsrc=c\n"},
    {"ReplaceEmptyValue", "[sram8]\nsrc=\n", "sram8", "src", "a", "[sram8]\nsrc=a\n"},
    {"ReplaceLastLineWithoutEnding", "[sram8]\nsrc=old", "sram8", "src", "new", "[sram8]\nsrc=new"},
    {"ReplaceOnlyFirstDuplicateKey", "[sram8]\nsrc=1\nsrc=2\n", "sram8", "src", "3",
     "[sram8]\nsrc=3\nsrc=2\n"},
    {"AddToFirstDuplicateSection", "[sram8]\na=1\n[sram8]\nsrc=2\n", "sram8", "src", "3",
     "[sram8]\na=1\nsrc=3\n[sram8]\nsrc=2\n"},
    {"AddAfterLastKeyOfSection", "[sram8]\nsrc=a\n[initdirs]\nx=1\n", "sram8", "dest", "b",
     "[sram8]\nsrc=a\ndest=b\n[initdirs]\nx=1\n"},
    {"AddBeforeBlankLinesClosingSection", "[sram8]\nsrc=a\n\n\t\n[initdirs]\n", "sram8", "dest",
     "b", "[sram8]\nsrc=a\ndest=b\n\n\t\n[initdirs]\n"},
    {"AddToSectionWithoutKeys", "[sram8]\n\n[x]\n", "sram8", "src", "a", "[sram8]\nsrc=a\n\n[x]\n"},
    {"AddBeforeTrailingNonKeyLine", "[sram8]\nsrc=a\nnote\n", "sram8", "dest", "b",
     "[sram8]\nsrc=a\ndest=b\nnote\n"},
    {"AddAfterLastLineWithoutEnding", "[sram8]\nsrc=a", "sram8", "dest", "b",
     "[sram8]\nsrc=a\ndest=b\n"},
    {"AddAfterHeaderWithoutEnding", "[sram8]", "sram8", "src", "a", "[sram8]\nsrc=a\n"},
    {"NewSectionAtEnd", "[tool]\nx=1\n", "sram8", "src", "a", "[tool]\nx=1\n[sram8]\nsrc=a\n"},
    {"NewSectionAfterLastLineWithoutEnding", "[tool]\nx=1", "sram8", "src", "a",
     "[tool]\nx=1\n[sram8]\nsrc=a\n"},
    {"NewSectionKeepsTrailingBlankLines", "[tool]\nx=1\n\n", "sram8", "src", "a",
     "[tool]\nx=1\n\n[sram8]\nsrc=a\n"},
    {"CrlfFileAddsCrlfLines", "[tool]\r\nx=1\r\n", "sram8", "src", "a",
     "[tool]\r\nx=1\r\n[sram8]\r\nsrc=a\r\n"},
    {"CrlfFileAddsCrlfKey", "[sram8]\r\nsrc=a\r\n\r\n", "sram8", "dest", "b",
     "[sram8]\r\nsrc=a\r\ndest=b\r\n\r\n"},
    {"CrFileAddsCrLines", "[tool]\rx=1", "sram8", "src", "a", "[tool]\rx=1\r[sram8]\rsrc=a\r"},
    {"LoneCrBeforeLfDoesNotSwallowLine", "[sram8]\rsrc=a\n\n", "sram8", "dest", "b",
     "[sram8]\rsrc=a\ndest=b\r\n\n"},
    {"FirstEndingDecides", "[tool]\r\nx=1\ny=2\n", "sram8", "src", "a",
     "[tool]\r\nx=1\ny=2\n[sram8]\r\nsrc=a\r\n"},
    {"SingleLineWithoutEndingGetsLf", "x=1", "sram8", "src", "a", "x=1\n[sram8]\nsrc=a\n"},
    {"KeyBeforeAnySectionUntouched", "src=x\n[sram8]\n", "sram8", "src", "a",
     "src=x\n[sram8]\nsrc=a\n"},
    {"BlankValueQuoted", "", "sram8", "src", " a\t", "[sram8]\nsrc=\" a\t\"\n"},
    {"QuotedValueQuotedAgain", "", "sram8", "src", "'a'", "[sram8]\nsrc=\"'a'\"\n"},
};

class ProfileWrite : public testing::TestWithParam<WriteCase>
{
};

TEST_P(ProfileWrite, ChangesOnlyTheKey)
{
    const WriteCase& c = GetParam();
    const std::optional<std::string> after =
        WriteProfileString(c.before, c.section, c.key, c.value);
    // The result is optional, so it has to be checked before it is used; each of these writes must
    // be accepted.
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, c.after);
    // The exact text is not enough: for a value such as 'a', which is stored inside double quotes,
    // the reader must take off the added pair and leave the single quotes.
    EXPECT_EQ(ReadProfileString(*after, c.section, c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWrite, testing::ValuesIn(kWriteCases), test::CaseName());

// Values that the format treats specially must still come back as written,
// and must survive a later write of another key.
struct RoundTripCase
{
    const char* name;
    // A std::string and not a pointer as in the other tables, because LongValue is put together at
    // run time.
    std::string value;
};

// Several of these would read back differently if written bare: outer blanks would be trimmed, and
// "" would lose its only pair of quotes and come back empty. EqualsAndBrackets starts with '=' and
// holds brackets, which must count neither as the separator nor as a section header.
const RoundTripCase kRoundTripCases[] = {
    {"Empty", ""},
    {"WindowsPath", "C:\\saves\\game.sav"},
    {"LeadingAndTrailingBlanks", "  a  "},
    {"OnlyBlanks", " \t "},
    {"DoubleQuoted", "\"a\""},
    {"SingleQuoted", "'a'"},
    {"LoneQuote", "'"},
    {"TwoQuotes", "\"\""},
    {"EqualsAndBrackets", "=[x]=;"},
    {"Utf8", "/home/j\xC3\xB6rg/\xE2\x82\xAC.sav"},
    {"LongValue", std::string(2000, 'v') + "end"},
};

class ProfileRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(ProfileRoundTrip, ReadsBackWhatWasWritten)
{
    const std::string& value = GetParam().value;
    std::optional<std::string> text =
        WriteProfileString("[sram8]\r\ndest=x\r\n", "sram8", "src", value);
    ASSERT_TRUE(text.has_value());
    // The second write has to find dest in a text that now also holds the special value, and must
    // carry that line over unchanged instead of reading and quoting it anew.
    text = WriteProfileString(*text, "sram8", "dest", "y");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(ReadProfileString(*text, "sram8", "src"), value);
    EXPECT_EQ(ReadProfileString(*text, "sram8", "dest"), "y");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileRoundTrip, testing::ValuesIn(kRoundTripCases),
                         test::CaseName());

} // namespace
} // namespace tarnwick
