/*
 * Checks how the program's arguments become images in the window, from raw bytes to loaded panes.
 * Tables of cases cover the parser's result, the round trip of bytes through ArgumentText and
 * ArgumentBytes, and EarlyAnswer, which works on a plain argv. The window tests then write two
 * images, open a window, parse a line and pass it to OpenFromCommandLine. They look at the path
 * boxes, the lists, the remembered settings and the messages, and expect no file dialog for a file
 * that was named.
 */
#include "window/command_line.h"

#include "io/paths.h"
#include "support/platform.h"
#include "support/table_cases.h"
#include "version.h"
#include "window/sample_images.h"
#include "window/window_fixture.h"

#include <QDir>

#include <optional>

namespace tarnwick::test
{
namespace
{

using tarnwick::test::PrintTo;
using Texts = std::vector<std::string>;

// Puts a program path first, as in argv, so a row lists only what follows it.
QStringList Args(std::initializer_list<const char*> args)
{
    QStringList list{QStringLiteral("/usr/bin/tarnwick")};
    for (const char* arg : args)
        list.append(QString::fromUtf8(arg));
    return list;
}

// Also called while kParseCases is being filled, before main runs, so the rows hold the folder the
// tests were started in. A test that changed the current folder would break them.
std::string InCwd(const char* name)
{
    return QDir::toNativeSeparators(QDir::currentPath()).toStdString() + kPathSeparator + name;
}

// An absolute path of the rows below as this system writes it: on Windows
// on the current folder's drive, with backslashes.
std::string OnThisSystem(const std::string& path)
{
    // Paths from InCwd begin with a drive letter on Windows and pass through unchanged, as does
    // the empty path.
    if (!kWindows || !path.starts_with('/'))
        return path;
    // The first two characters of the current path are the drive: with "C:/work", "/saves/a.sav"
    // becomes "C:\saves\a.sav".
    return QDir::currentPath().left(2).toStdString() + Native(path);
}

struct ParseCase
{
    const char* name;
    // Copies of a row share the array behind this list, which lives as long as the table, so rows
    // belong in a static table and not in a temporary one.
    std::initializer_list<const char*> args;
    std::string source;
    // In the order the parser must give: the image named by --dest comes first, even when another
    // stands before it on the line.
    Texts dest;
    // No value when the window is to open, 0 after help or version, 2 for a line that cannot be
    // used.
    std::optional<int> exitCode;
    std::string output;
    bool outputStarts = false; // output is only the start of the text
};

const ParseCase kParseCases[] = {
    {"NothingOpensNothing", {}, "", {}, std::nullopt, ""},
    {"ImageIsTheDestination", {"/saves/a.sav"}, "", {"/saves/a.sav"}, std::nullopt, ""},
    {"SourceAndDestination",
     {"--dest", "/saves/b.sav", "--source", "/saves/a.sav"},
     "/saves/a.sav",
     {"/saves/b.sav"},
     std::nullopt,
     ""},
    {"SourceWithAnImage",
     {"/saves/b.sav", "--source=/saves/a.sav"},
     "/saves/a.sav",
     {"/saves/b.sav"},
     std::nullopt,
     ""},
    {"RelativeNamesBecomeAbsolute",
     {"--source", "x/../a.sav", "b.sav"},
     InCwd("a.sav"),
     {InCwd("b.sav")},
     std::nullopt,
     ""},
    {"DestinationFirstThenTheOtherImages",
     {"/saves/c.sav", "--dest", "/saves/b.sav"},
     "",
     {"/saves/b.sav", "/saves/c.sav"},
     std::nullopt,
     ""},
    {"FileNamedLikeAnOptionAfterDashes", {"--", "--help"}, "", {InCwd("--help")}, std::nullopt, ""},
    {"Help", {"--help"}, "", {}, 0, "Usage: tarnwick [options] [image]\n", true},
    {"HelpShort", {"/saves/a.sav", "-h"}, "", {}, 0, "Usage: tarnwick [options] [image]\n", true},
    {"Version", {"--version"}, "", {}, 0, std::string("tarnwick ") + kVersion + "\n"},
    {"VersionShort", {"-v"}, "", {}, 0, std::string("tarnwick ") + kVersion + "\n"},
    {"UnknownOption",
     {"--frobnicate"},
     "",
     {},
     2,
     "tarnwick: Unknown option 'frobnicate'.\nTry 'tarnwick --help'.\n"},
    {"MissingValue",
     {"--source"},
     "",
     {},
     2,
     "tarnwick: Missing value after '--source'.\nTry 'tarnwick --help'.\n"},
    {"EmptyValue",
     {"--dest", ""},
     "",
     {},
     2,
     "tarnwick: --dest names no file.\nTry 'tarnwick --help'.\n"},
    {"SourceTwice",
     {"--source", "a", "--source", "b"},
     "",
     {},
     2,
     "tarnwick: --source is given more than once.\nTry 'tarnwick --help'.\n"},
};

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseCommandLineTest, GivesTheImagesOrTheAnswer)
{
    const ParseCase& c = GetParam();
    const CommandLine line = ParseCommandLine(Args(c.args));
    EXPECT_EQ(line.exitCode, c.exitCode);
    EXPECT_EQ(line.source, OnThisSystem(c.source));
    std::vector<std::string> dest;
    for (const std::string& d : c.dest)
        dest.push_back(OnThisSystem(d));
    EXPECT_EQ(line.dest, dest);
    // The help goes on with the list of options, so only its first line is compared.
    if (c.outputStarts)
        EXPECT_TRUE(line.output.starts_with(c.output)) << line.output;
    else
        EXPECT_EQ(line.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(Arguments, ParseCommandLineTest, ::testing::ValuesIn(kParseCases),
                         CaseName());

struct ArgumentCase
{
    const char* name;
    std::string bytes;
};

// From Latin1Byte on, the rows are not valid UTF-8. A plain decoding would put a replacement
// character for such bytes, and the file's name could not be found again.
const ArgumentCase kArguments[] = {
    {"Ascii", "/saves/a.sav"},
    {"Utf8", "/saves/Caf\xC3\xA9 \xF0\x9F\x8E\xAE.sav"},
    {"Latin1Byte", "/saves/Caf\xE9.sav"},
    {"CutSequence", "a\xE2\x82"},
    {"Overlong", "\xC0\xAF"},
    {"EncodedSurrogate", "\xED\xB2\x80"},
    {"PastTheLastCodePoint", "\xF4\x90\x80\x80"},
    {"EveryHighByteAlone",
     []
     {
         std::string all;
         // The 'x' before each byte keeps two high bytes from standing side by side and forming a
         // valid sequence. The result is 128 pairs, 256 bytes.
         for (int b = 0x80; b < 0x100; ++b)
             all += {'x', static_cast<char>(b)};
         return all;
     }()},
};

class ArgumentTextTest : public ::testing::TestWithParam<ArgumentCase>
{
};

TEST_P(ArgumentTextTest, GivesTheSameBytesBack)
{
    EXPECT_EQ(ArgumentBytes(ArgumentText(GetParam().bytes)), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Names, ArgumentTextTest, ::testing::ValuesIn(kArguments), CaseName());

TEST(ArgumentTextTest, ValidUtf8IsReadAsText)
{
    // The round trip alone would also hold if each byte became a character of its own; this
    // requires the two bytes of the accented letter to be read as one.
    EXPECT_EQ(ArgumentText("Caf\xC3\xA9"), QStringLiteral("Caf\u00E9"));
}

TEST(ParseCommandLineHelpTest, NamesEveryOption)
{
    const std::string help = ParseCommandLine(Args({"--help"})).output;
    // The names of the values are part of the search, so an option listed without its <image>
    // fails.
    for (const char* option : {"--help", "--version", "--source <image>", "--dest <image>"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

struct EarlyCase
{
    const char* name;
    std::initializer_list<const char*> args;
    std::optional<int> exitCode; // nullopt: the application starts
};

// Before the application starts, Qt's own options are still on the line;
// whole words after one dash must not read as -h or -v.
const EarlyCase kEarlyCases[] = {
    {"HelpAfterQtOptions", {"-platform", "offscreen", "--help"}, 0},
    {"VersionWithAnImage", {"a.sav", "--version"}, 0},
    {"QtOptionWithAnH", {"-platformtheme", "gtk3", "a.sav"}, std::nullopt},
    {"QtOptionWithAV", {"-reverse"}, std::nullopt},
    {"PlainImage", {"a.sav"}, std::nullopt},
    {"UnknownOptionWaits", {"--frobnicate"}, std::nullopt},
};

class EarlyAnswerTest : public ::testing::TestWithParam<EarlyCase>
{
};

TEST_P(EarlyAnswerTest, AnswersOnlyHelpAndVersion)
{
    const QStringList args = Args(GetParam().args);
    std::vector<std::string> bytes;
    for (const QString& arg : args)
        bytes.push_back(arg.toStdString());
    // Filled in a second loop, once bytes has stopped growing: a vector that grows moves its
    // strings, and pointers taken earlier could be left dangling.
    std::vector<const char*> argv;
    for (const std::string& arg : bytes)
        argv.push_back(arg.c_str());
    const std::optional<CommandLine> early =
        EarlyAnswer(static_cast<int>(argv.size()), argv.data());
    // Compares only whether there is an answer, so that a row without one ends here and early is
    // not read while empty.
    EXPECT_EQ(early.has_value(), GetParam().exitCode.has_value());
    if (early)
    {
        EXPECT_EQ(early->exitCode, GetParam().exitCode);
        // The early answer must be the same text the full parser gives for the same line.
        EXPECT_EQ(early->output, ParseCommandLine(Args(GetParam().args)).output);
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, EarlyAnswerTest, ::testing::ValuesIn(kEarlyCases), CaseName());

// ---- opening what the command line names ----------------------------------

const std::vector<SlotRecord> kSource = {MakeBlock("ALPHA", 0, 300), MakeBlock("BETA", 1, 200)};
// Shares no entry with kSource, so a list shows which of the two images it was loaded from.
const std::vector<SlotRecord> kDest = {MakeBlock("ONE", 1, 100)};

class CommandLineWindowTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Made first, since a file cannot be written into a folder that does not exist.
        std::filesystem::create_directories(dir.file("saves"));
        WriteImage(dir.file("saves/a.sav"), kSource);
        WriteImage(dir.file("saves/b.sav"), kDest);
    }
    // Opens the window before parsing. A line that ends in an exit code fails here, before
    // anything is passed to the window.
    void OpenWith(std::initializer_list<const char*> args)
    {
        Open();
        const CommandLine line = ParseCommandLine(Args(args));
        ASSERT_FALSE(line.exitCode.has_value()) << line.output;
        OpenFromCommandLine(*window, line);
    }
    // The fixture's base is built before this member, so dir is ready here; the folder itself is
    // made later, in SetUp.
    std::string saves = dir.file("saves");
};

TEST_F(CommandLineWindowTest, ImageLoadsAsTheDestinationAndIsRemembered)
{
    const std::string dest = dir.file("saves/b.sav");
    OpenWith({dest.c_str()});
    EXPECT_EQ(BoxText("tDest"), dest);
    EXPECT_EQ(Lines("slist2"), Texts{"ONE"});
    EXPECT_FALSE(Stats().isEmpty());
    EXPECT_EQ(Setting("sram8", "dest"), dest);
    // The folder is remembered with its closing separator, unlike saves.
    EXPECT_EQ(Setting("initdirs", "sram8.2"), saves + kPathSeparator);
    EXPECT_EQ(BoxText("tSource"), "");
    EXPECT_EQ(Setting("sram8", "src"), "");
    EXPECT_TRUE(dialog.requests.empty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CommandLineWindowTest, SourceAndDestinationLoadIntoTheirPanes)
{
    const std::string src = dir.file("saves/a.sav");
    const std::string dest = dir.file("saves/b.sav");
    OpenWith({"--source", src.c_str(), "--dest", dest.c_str()});
    EXPECT_EQ(Lines("slist1"), (Texts{"ALPHA", "BETA"}));
    EXPECT_EQ(Lines("slist2"), Texts{"ONE"});
    EXPECT_EQ(BoxText("tSource"), src);
    EXPECT_EQ(BoxText("tDest"), dest);
    EXPECT_EQ(Setting("sram8", "src"), src);
    EXPECT_EQ(Setting("initdirs", "sram8.1"), saves + kPathSeparator);
    EXPECT_EQ(Setting("sram8", "dest"), dest);
    EXPECT_TRUE(dialog.requests.empty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CommandLineWindowTest, MissingFileIsNamedAndTheRememberedOneStays)
{
    const std::string kept = dir.file("saves/b.sav");
    // Stored before the window opens, so there is a remembered path that the failed load could
    // wrongly replace.
    PresetPaths(dir.file("saves/a.sav"), kept);
    const std::string missing = dir.file("saves/gone.sav");
    OpenWith({missing.c_str()});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Could not open \"" + missing + "\": the file does not exist. Nothing was loaded.");
    EXPECT_TRUE(dialog.requests.empty()) << "no dialog stands in for a named file";
    EXPECT_EQ(BoxText("tDest"), kept);
    EXPECT_EQ(Setting("sram8", "dest"), kept);
    // The remembered image is not loaded in place of the missing one either.
    EXPECT_TRUE(Lines("slist2").empty());
}

TEST_F(CommandLineWindowTest, FolderIsNamedAsNoImage)
{
    OpenWith({"--source", saves.c_str()});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Could not open \"" + saves + "\": a folder has that name. Nothing was loaded.");
    EXPECT_EQ(BoxText("tSource"), "");
}

TEST_F(CommandLineWindowTest, SeveralImagesTakeTheFirstAndNameTheOthers)
{
    const std::string first = dir.file("saves/b.sav");
    const std::string second = dir.file("saves/a.sav");
    // The third file does not exist, yet the message only says it was not opened: images after the
    // first are named and not tried. A relative name appears there as an absolute path.
    OpenWith({first.c_str(), second.c_str(), "other.sav"});
    EXPECT_EQ(Lines("slist2"), Texts{"ONE"});
    // The second image is not put into the free Source pane.
    EXPECT_TRUE(Lines("slist1").empty());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "A pane holds one image at a time, so only \"" + first +
                                          "\" was taken. \"" + second + "\" and \"" +
                                          InCwd("other.sav") + "\" were not opened.");
}

} // namespace
} // namespace tarnwick::test

namespace tarnwick::test
{
namespace
{

TEST_F(CommandLineWindowTest, NameThatIsNotUtf8OpensShownEscapedAndIsRememberedByteForByte)
{
    if (kWindows)
        GTEST_SKIP() << kNoRawArguments;
    const std::string src = saves + "/Caf\xE9.sav";
    const std::string dest = saves + "/\xFF\xFE.sav";
    WriteImage(src, kSource);
    WriteImage(dest, kDest);
    // Goes through WindowArguments as raw bytes. Args would decode them with fromUtf8 and lose the
    // ones that are not UTF-8.
    const char* const argv[] = {"tarnwick", "--source", src.c_str(), dest.c_str()};
    Open();
    const CommandLine line = ParseCommandLine(WindowArguments(4, argv));
    ASSERT_FALSE(line.exitCode.has_value()) << line.output;
    OpenFromCommandLine(*window, line);

    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    EXPECT_EQ(Lines("slist1"), (Texts{"ALPHA", "BETA"}));
    EXPECT_EQ(Lines("slist2"), Texts{"ONE"});
    // The box shows a byte that is not UTF-8 as \x and two hex digits, while the settings below
    // must hold the byte itself, or the next start would look for another file.
    EXPECT_EQ(BoxText("tSource"), saves + "/Caf\\xE9.sav");
    EXPECT_EQ(BoxText("tDest"), saves + "/\\xFF\\xFE.sav");
    EXPECT_EQ(Setting("sram8", "src"), src);
    EXPECT_EQ(Setting("sram8", "dest"), dest);

    // The next start loads what the settings remember.
    window.reset();
    Open();
    // Loads the source from the remembered path; an empty dialog.requests shows that the bytes
    // read back from the settings still name the file.
    Click("Command1");
    EXPECT_TRUE(dialog.requests.empty());
    EXPECT_EQ(Lines("slist1"), (Texts{"ALPHA", "BETA"}));
    EXPECT_EQ(BoxText("tSource"), saves + "/Caf\\xE9.sav");
}

} // namespace
} // namespace tarnwick::test
