// The Windows command line's words and wildcards: how a line is split, which
// names a pattern takes, and what a folder's patterns expand to.
#include "io/command_words.h"

#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;

// One command line and what SplitCommandLine must make of it. The two vectors run in parallel:
// wildcards[i] belongs to words[i], and the test indexes both with one counter, so a new row needs
// as many flags as words.
struct SplitCase
{
    const char* name;
    std::string line;
    std::vector<std::string> words; // after the program's name
    // True only where a * or ? stood outside quotes: *.sav gives true, "*.sav" gives the same text
    // with false.
    std::vector<bool> wildcards;
};

const SplitCase kSplitCases[] = {
    {"Blanks", "prog  a\tb   c ", {"a", "b", "c"}, {false, false, false}},
    {"QuotedBlank", R"(prog "C:\My Saves\a.sav" b)", {R"(C:\My Saves\a.sav)", "b"}, {false, false}},
    {"BackslashesKeptBeforeLetters",
     R"(prog C:\saves\ a\\b)",
     {R"(C:\saves\)", R"(a\\b)"},
     {false, false}},
    {"EvenBackslashesBeforeQuote", R"(prog "a\\" b)", {R"(a\)", "b"}, {false, false}},
    {"OddBackslashesBeforeQuote", R"(prog a\"b)", {R"(a"b)"}, {false}},
    {"DoubledQuoteInsideQuotes", R"(prog "a""b")", {R"(a"b)"}, {false}},
    {"EmptyQuotes", R"(prog "" b)", {"", "b"}, {false, false}},
    {"Wildcards", R"(prog *.sav C:\s\a?.sav)", {"*.sav", R"(C:\s\a?.sav)"}, {true, true}},
    {"QuotedPatternTakenAsItIs",
     R"(prog "*.sav" "C:\My Saves\*.sav")",
     {"*.sav", R"(C:\My Saves\*.sav)"},
     {false, false}},
    {"QuotedProgramName", R"("C:\Program Files\t.exe" a)", {"a"}, {false}},
    {"NamesBeyondAscii",
     "prog Caf\xC3\xA9.sav \xE6\x97\xA5*.sav",
     {"Caf\xC3\xA9.sav", "\xE6\x97\xA5*.sav"},
     {false, true}},
};

class SplitLine : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitLine, GivesTheWordsTheRuntimeWould)
{
    const SplitCase& c = GetParam();
    const std::vector<CommandWord> words = SplitCommandLine(c.line);
    // The extra word is the program's name. A wrong count has to stop the test here, since the
    // loop would otherwise index past the end of words.
    ASSERT_EQ(words.size(), c.words.size() + 1);
    for (std::size_t i = 0; i < c.words.size(); ++i)
    {
        EXPECT_EQ(words[i + 1].text, c.words[i]) << i;
        EXPECT_EQ(words[i + 1].wildcards, c.wildcards[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(CommandWords, SplitLine, testing::ValuesIn(kSplitCases),
                         tarnwick::test::CaseName());

// The table above leaves word 0 unchecked, so the program's name is compared here: its quotes go,
// its backslashes stay.
TEST(CommandWords, ProgramNameKeepsItsBackslashes)
{
    EXPECT_EQ(SplitCommandLine(R"("C:\a b\t.exe")").at(0).text, R"(C:\a b\t.exe)");
    EXPECT_EQ(SplitCommandLine(R"(C:\t.exe x)").at(0).text, R"(C:\t.exe)");
}

struct FitCase
{
    const char* name;
    const char* file;
    const char* pattern;
    bool fits;
};

const FitCase kFitCases[] = {
    {"StarTakesAll", "game.sav", "*", true},
    {"Extension", "game.sav", "*.sav", true},
    {"OtherExtension", "game.save", "*.sav", false},
    {"EitherCase", "GAME.SAV", "*.sav", true},
    {"QuestionIsOneCharacter", "a1.sav", "a?.sav", true},
    {"QuestionIsNotTwo", "a12.sav", "a?.sav", false},
    {"QuestionIsNotNone", "a.sav", "a?.sav", false},
    {"QuestionTakesAWholeCharacter", "Caf\xC3\xA9", "Caf?", true},
    {"StarsBacktrack", "aXbXc.sav", "a*b*c.sav", true},
    {"StarInTheMiddle", "abc", "a*d", false},
    {"StarDotStarTakesNamesWithoutADot", "README", "*.*", true},
    {"StarDotStarWithADot", "a.b.c", "*.*", true},
};

class Fit : public testing::TestWithParam<FitCase>
{
};

TEST_P(Fit, AsWindowsMatchesNames)
{
    EXPECT_EQ(FitsPattern(GetParam().file, GetParam().pattern), GetParam().fits);
}

INSTANTIATE_TEST_SUITE_P(CommandWords, Fit, testing::ValuesIn(kFitCases),
                         tarnwick::test::CaseName());

// Builds the words by hand instead of splitting a line, so a test can set the flag apart from the
// text: a pattern with false stands for one that was quoted.
std::vector<CommandWord> Words(std::initializer_list<std::pair<std::string, bool>> words)
{
    std::vector<CommandWord> out;
    for (const auto& [text, wildcards] : words)
        out.push_back({text, wildcards});
    return out;
}

class ExpandIn : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Made out of name order and with mixed case, so that both the sorting and the matching of
        // .SAV by *.sav show in the results.
        for (const char* name : {"b.sav", "A.sav", "c.SAV", "notes.txt", "a1.sav"})
            test::WriteText(dir.file(name), "x");
        // The tests append patterns straight to this prefix, so it has to end in a separator.
        folder = dir.file("");
    }

    test::TempDir dir;
    std::string folder;
};

TEST_F(ExpandIn, APatternBecomesTheNamesThatFitInNameOrder)
{
    const ExpandedWords out = ExpandWildcards(
        Words({{"check", false}, {folder + "*.sav", true}, {"--json", false}}), RealFileSystem());
    // The names take the pattern's place between its neighbours and keep its folder prefix. A.sav
    // precedes a1.sav with or without regard to case, because '.' sorts below '1'.
    EXPECT_EQ(out.words, (std::vector<std::string>{"check", folder + "A.sav", folder + "a1.sav",
                                                   folder + "b.sav", folder + "c.SAV", "--json"}));
    EXPECT_TRUE(out.unmatched.empty());
}

TEST_F(ExpandIn, APatternThatNamesNoFileIsNamed)
{
    const ExpandedWords out = ExpandWildcards(
        Words({{folder + "*.bak", true}, {folder + "*.txt", true}, {folder + "nothere/*", true}}),
        RealFileSystem());
    EXPECT_EQ(out.words, std::vector<std::string>{folder + "notes.txt"});
    // A folder that does not exist counts like a pattern without a match: both are reported as
    // typed, in command order, and leave no word behind.
    EXPECT_EQ(out.unmatched, (std::vector<std::string>{folder + "*.bak", folder + "nothere/*"}));
}

TEST_F(ExpandIn, AQuotedPatternAnOptionAndAWildcardInAFolderStayUnexpanded)
{
    const ExpandedWords quoted =
        ExpandWildcards(Words({{folder + "*.sav", false}}), RealFileSystem());
    EXPECT_EQ(quoted.words, std::vector<std::string>{folder + "*.sav"});
    // Flagged as a wildcard, yet kept as a word and not reported as unmatched, so an option such
    // as -? still reaches the program.
    const ExpandedWords option = ExpandWildcards(Words({{"-?", true}}), RealFileSystem());
    EXPECT_EQ(option.words, std::vector<std::string>{"-?"});
    EXPECT_TRUE(option.unmatched.empty());
    const ExpandedWords inFolder =
        ExpandWildcards(Words({{folder + "*/a.sav", true}}), RealFileSystem());
    EXPECT_TRUE(inFolder.words.empty());
    EXPECT_EQ(inFolder.unmatched.size(), 1u);
}

TEST(CommandWordsMany, AThousandFilesComeInOrder)
{
    test::TempDir dir;
    // Created from the highest number down, so creation order cannot pass for name order. The zero
    // padding makes text order equal to number order.
    for (int i = 999; i >= 0; --i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.sav", i);
        test::WriteText(dir.file(name), "");
    }
    const ExpandedWords out = ExpandWildcards(Words({{dir.file("*.sav"), true}}), RealFileSystem());
    // Must stop the test on a wrong count, as front() and back() are undefined on an empty vector.
    ASSERT_EQ(out.words.size(), 1000u);
    EXPECT_EQ(out.words.front(), dir.file("0000.sav"));
    EXPECT_EQ(out.words.back(), dir.file("0999.sav"));
}

} // namespace
} // namespace tarnwick
