// How names, arguments and titles reach a terminal: valid UTF-8 as given,
// everything a terminal would act on or that would pass for something else
// escaped, and an escaped title found again when typed back.
#include "cli/cli_fixture.h"
#include "cli/images.h"
#include "support/platform.h"
#include "support/table_cases.h"

#include <filesystem>

namespace tarnwick::test::cli
{
namespace
{

using tarnwick::test::PrintTo;
using Strings = std::vector<std::string>;

struct NameCase
{
    const char* name;
    std::string given;
    std::string shown;
};

// A sequence that is not valid UTF-8 is escaped byte by byte: overlong forms of a slash, the
// surrogate U+D800, and F4 90 80 80, which would be U+110000. C2 85 is valid UTF-8 but a control
// character, so it is escaped too. The backslash is doubled so that an escape and a name that
// spells one stay apart, except on Windows, where it separates folders.
const NameCase kNames[] = {
    {"Ascii", "card.sav", "card.sav"},
    {"Utf8", "\xC3\x9Cnknown \xE2\x82\xAC \xF0\x9F\x8E\xAE",
     "\xC3\x9Cnknown \xE2\x82\xAC \xF0\x9F\x8E\xAE"},
    {"NoBreakSpaceInUtf8",
     "a\xC2\xA0"
     "b",
     "a\xC2\xA0"
     "b"},
    {"Backslash", "a\\b", test::kWindows ? "a\\b" : "a\\\\b"},
    {"Newline", "new\nline", "new\\x0Aline"},
    {"Escape", "\x1B[31m", "\\x1B[31m"},
    {"Delete", "\x7F", "\\x7F"},
    {"C1ControlInUtf8", "\xC2\x85", "\\xC2\\x85"},
    {"Latin1Byte", "Caf\xE9", "Caf\\xE9"},
    {"CutSequence", "\xE2\x82", "\\xE2\\x82"},
    {"Overlong", "\xC0\xAF\xE0\x80\xAF", "\\xC0\\xAF\\xE0\\x80\\xAF"},
    {"Surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    {"PastTheLastCodePoint", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    {"Empty", "", ""},
};

class ShownNameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(ShownNameTest, KeepsUtf8AndEscapesTheRest)
{
    EXPECT_EQ(tarnwick::ShownName(GetParam().given), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cli, ShownNameTest, testing::ValuesIn(kNames), test::CaseName());

TEST(ShownTextTest, TitleBytesGoThroughTheCodePageWithTheLookalikesEscaped)
{
    // E9 and 80 are an e with an acute accent and the euro sign in the code page. A0 has a
    // character there too but would pass for a space, and 81 has none.
    EXPECT_EQ(tarnwick::ShownText("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(tarnwick::ShownText("A\xA0"
                                       "B"),
              "A\\xA0B")
        << "no-break space";
    EXPECT_EQ(tarnwick::ShownText("\x81\x1B\\"), "\\x81\\x1B\\\\");
}

class NamesTest : public ProgramTest
{
};

TEST_F(NamesTest, ArgumentIsEchoedAsGiven)
{
    Image("j.sav", {Block(60, 0, "Known")});
    const CliRun run = Run({"show", "@j.sav", "\xC3\x9Cnknown"});
    // The lookup fails with 2, and the message repeats the two bytes of the first letter
    // unescaped.
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("has no entry titled \"\xC3\x9Cnknown\""), std::string::npos) << run.err;
}

TEST_F(NamesTest, NoBreakSpaceTitleIsListedEscapedAndFoundWhenTypedBack)
{
    // The second title looks the same on a terminal, so only the escape tells the two lines apart.
    Image("j.sav", {Block(60, 0,
                          "A\xA0"
                          "B"),
                    Block(60, 0, "A B")});
    const CliRun list = Run({"list", "@j.sav"});
    ASSERT_EQ(list.code, 0) << list.err;
    // Nine characters: the line number, two spaces and the six of the escaped title.
    EXPECT_EQ(Lines(list.out)[0].substr(0, 9), "1  A\\xA0B");

    const CliRun show = Run({"show", "@j.sav", "A\\xA0B"});
    EXPECT_EQ(show.code, 0) << show.err;
    EXPECT_EQ(Lines(show.out)[0], "Title: A\\xA0B");
}

// A file name with a newline and an escape stays on one line in a message,
// in what a write says and in the backups listing.
TEST_F(NamesTest, FileNamesAreEscapedInMessagesAndListings)
{
    if (test::kWindows)
        GTEST_SKIP() << "Windows file names hold no control characters";
    const std::string odd = "new\nline\x1B.sav";
    const std::string shown = "new\\x0Aline\\x1B.sav";

    // Has to run before the image is written, as it wants the file missing. A raw newline would
    // split the message in two.
    const CliRun missing = Run({"list", "@" + odd});
    EXPECT_EQ(missing.code, 3);
    EXPECT_EQ(Lines(missing.err).size(), 1u) << missing.err;
    EXPECT_NE(missing.err.find(shown), std::string::npos) << missing.err;

    Image(odd, {Block(60, 0, "A"), Block(60, 0, "B")});
    const CliRun deleted = Run({"delete", "@" + odd, "1"});
    ASSERT_EQ(deleted.code, 0) << deleted.err;
    for (const std::string& line : Lines(deleted.out))
        EXPECT_EQ(line.find('\x1B'), std::string::npos) << line;
    EXPECT_NE(deleted.out.find(shown), std::string::npos) << deleted.out;

    const CliRun backups = Run({"backups", "@" + odd});
    ASSERT_EQ(backups.code, 0) << backups.err;
    // The backup's one line, and what changed since under it.
    const std::vector<std::string> listed = Lines(backups.out);
    ASSERT_EQ(listed.size(), 2u) << backups.out;
    EXPECT_NE(listed[0].find(shown), std::string::npos) << backups.out;
    // The backup still holds A and the image no longer does.
    EXPECT_EQ(listed[1], "   Since: removed \"A\"");
}

} // namespace
} // namespace tarnwick::test::cli
