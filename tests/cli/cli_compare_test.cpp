// diff and merge: which image holds the newer copy of each save, and
// bringing what is new or newer from one into the other.
#include "cli/cli_fixture.h"

#include "support/table_cases.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace tarnwick::test::cli
{
namespace
{

using tarnwick::test::PrintTo;
using Strings = std::vector<std::string>;
using Entries = std::vector<SlotRecord>;

// Two copies of one save tell apart by play time or by a checksum.
SlotRecord Save(const std::string& title, std::int32_t frames, std::int32_t checksum = 0)
{
    // Size 60 and kind 1 are the same for every save, so only the title, the play time and the
    // checksum tell two of them apart. Kind 1 is printed as "SRAM Save" in the expected output,
    // and the 2 of kCfg as "Config".
    return Block(60, 1, title, frames, checksum);
}

// The title matters here: merge refuses to copy an entry titled "CFG", while diff compares it like
// any other.
const SlotRecord kCfg = Block(48, 2, "CFG");

// The using-declarations stand in the public part because the lambdas in kDiffs are not members,
// yet call File and Image through a CompareTest&.
class CompareTest : public ProgramTest
{
  public:
    using ProgramTest::File;
    using ProgramTest::Image;

  protected:
    // The program prints file names as full paths in double quotes. Tests pass "@a.sav" as an
    // argument and expect Quoted("a.sav") in the output.
    std::string Quoted(const std::string& name) const { return "\"" + Path(name) + "\""; }
};

TEST_F(CompareTest, DiffSaysOneLinePerSave)
{
    // The last title holds the Latin-1 byte E9 and an escape character. The expected output shows
    // the first as UTF-8 (C3 A9) and the second as the visible text \x1B, so a title cannot send
    // control codes to the terminal.
    Image("a.sav", {Save("Mario", 3700), Save("Zelda", 100), kCfg, Save("Kirby", 5),
                    Save("Tetris", 50, 1), Save("Caf\xE9\x1B", 10)});
    // The order differs from a.sav on purpose: entries are paired by title, not by position. Lines
    // come out in the order of a.sav, and what only b.sav holds follows at the end.
    Image("b.sav", {Save("Zelda", 160), Save("Mario", 100), Save("Pokemon", 20),
                    Save("Tetris", 50, 2), kCfg, Save("Caf\xE9\x1B", 10)});
    const CliRun run = Run({"diff", "@a.sav", "@b.sav"});
    EXPECT_EQ(run.code, 1) << run.err;
    const std::string a = Quoted("a.sav"), b = Quoted("b.sav");
    // Times count 60 frames to the second: Mario has 3700 - 100 = 3600 frames, or 00:01:00, and
    // Zelda 160 - 100 = 60 frames, or 00:00:01.
    EXPECT_EQ(Lines(run.out),
              (Strings{"\"Mario\" (SRAM Save): newer in " + a + " by 00:01:00 (3600 frames)",
                       "\"Zelda\" (SRAM Save): newer in " + b + " by 00:00:01 (60 frames)",
                       "\"CFG\" (Config): the same in both", "\"Kirby\" (SRAM Save): only in " + a,
                       "\"Tetris\" (SRAM Save): the same play time in both, but other bytes",
                       "\"Caf\xC3\xA9\\x1B\" (SRAM Save): the same in both",
                       "\"Pokemon\" (SRAM Save): only in " + b}));
    EXPECT_EQ(run.err, "");

    // --changed leaves out the saves that are the same in both.
    const CliRun changed = Run({"diff", "--changed", "@a.sav", "@b.sav"});
    EXPECT_EQ(changed.code, 1);
    // The expected list is cut from the full run. Of its seven lines CFG and the accented title
    // go, which leaves five. Tetris stays, since its line ends in "but other bytes" and not in ":
    // the same in both".
    Strings differing = Lines(run.out);
    std::erase_if(differing,
                  [](const std::string& line) { return line.ends_with(": the same in both"); });
    EXPECT_EQ(Lines(changed.out), differing);
    const CliRun json = Run({"diff", "--changed", "--json", "@a.sav", "@b.sav"});
    EXPECT_EQ(nlohmann::json::parse(json.out)["entries"].size(), differing.size());
}

// diff answers "do they differ?" as diff(1) and cmp do.
struct DiffCase
{
    const char* name;
    std::function<void(CompareTest&)> files; // a.sav and b.sav
    // 0 when both hold the same saves, 1 when they differ, 3 when a file cannot be read.
    int code;
    // Paths are known only once the fixture runs, so "@a.sav" or "@b.sav" stands in for the quoted
    // path and the test body puts the real one in.
    Strings changed;    // what --changed prints
    bool warns = false; // a file that is no image is named on standard error
};

const DiffCase kDiffs[] = {
    {"SameBytes",
     [](CompareTest& t)
     {
         t.Image("a.sav", {Save("A", 1), kCfg});
         t.Image("b.sav", {Save("A", 1), kCfg});
     },
     0,
     {}},
    {"SameSavesInAnotherOrder",
     [](CompareTest& t)
     {
         t.Image("a.sav", {Save("A", 1), kCfg});
         t.Image("b.sav", {kCfg, Save("A", 1)});
     },
     0,
     {}},
    {"BothEmptyImages",
     [](CompareTest& t)
     {
         // An image without entries is still an image, so nothing is warned about, unlike the
         // files of zero length in the next case.
         t.Image("a.sav", {});
         t.Image("b.sav", {});
     },
     0,
     {}},
    {"TwoEmptyFiles",
     [](CompareTest& t)
     {
         t.File("a.sav", {});
         t.File("b.sav", {});
     },
     0,
     {},
     true},
    {"NewerInOne",
     [](CompareTest& t)
     {
         // One frame is less than a second, so the time reads 00:00:00 and only the frame count
         // shows the difference. A count of one also takes the singular "frame".
         t.Image("a.sav", {Save("A", 1), kCfg});
         t.Image("b.sav", {Save("A", 2), kCfg});
     },
     1,
     {"\"A\" (SRAM Save): newer in @b.sav by 00:00:00 (1 frame)"}},
    {"OnlyInOne",
     [](CompareTest& t)
     {
         t.Image("a.sav", {Save("A", 1)});
         t.Image("b.sav", {Save("A", 1), Save("B", 1)});
     },
     1,
     {"\"B\" (SRAM Save): only in @b.sav"}},
    {"OtherBytesAtTheSamePlayTime",
     [](CompareTest& t)
     {
         t.Image("a.sav", {Save("A", 1, 1)});
         t.Image("b.sav", {Save("A", 1, 2)});
     },
     1,
     {"\"A\" (SRAM Save): the same play time in both, but other bytes"}},
    {"TextFileAndImage",
     [](CompareTest& t)
     {
         // Text is still listed as an entry of unknown kind. Its title is the 32 characters from
         // offset 20 on, which is why it starts in the middle of "are" and stops one letter short
         // of the end of "all". Changing the text changes the expected title.
         const std::string text = "hello world, these are notes and no save image at all\n";
         t.File("a.sav", std::vector<std::uint8_t>(text.begin(), text.end()));
         t.Image("b.sav", {});
     },
     1,
     {"\"re notes and no save image at al\" (Unknown): only in @a.sav"},
     true},
    {"Missing", [](CompareTest& t) { t.Image("a.sav", {}); }, 3, {}},
};

class DiffStatus : public CompareTest, public testing::WithParamInterface<DiffCase>
{
};

TEST_P(DiffStatus, IsZeroForTheSameSavesOneWhenTheyDiffer)
{
    const DiffCase& c = GetParam();
    c.files(*this);
    const CliRun run = Run({"diff", "--changed", "@a.sav", "@b.sav"});
    EXPECT_EQ(run.code, c.code) << run.err;
    Strings changed;
    for (std::string line : c.changed)
    {
        // Swaps the six characters of "@b.sav" for the quoted path of the five after the '@'. The
        // fixed lengths hold only for names as long as "a.sav", and only the first '@' of a line
        // is replaced.
        if (const std::size_t at = line.find('@'); at != std::string::npos)
            line.replace(at, 6, Quoted(line.substr(at + 1, 5)));
        changed.push_back(line);
    }
    EXPECT_EQ(Lines(run.out), changed);
    // A mere difference is a result and not an error, so status 1 alone leaves standard error
    // empty. It has text only for an unreadable file or one that is no image.
    EXPECT_EQ(run.err.empty(), c.code != 3 && !c.warns) << run.err;
    // The status must not depend on the output format, nor on whether unchanged saves are listed.
    EXPECT_EQ(Run({"diff", "--json", "@a.sav", "@b.sav"}).code, c.code);
}

INSTANTIATE_TEST_SUITE_P(Compare, DiffStatus, testing::ValuesIn(kDiffs), test::CaseName());

TEST_F(CompareTest, DiffMatchesARepeatedTitleInOrderAndAnImageWithItself)
{
    // Equal titles pair up by turn: 100 with 90, 5 with 5, and the third, 7, has no partner left
    // in b.sav.
    Image("a.sav", {Save("A", 100), Save("A", 5), Save("A", 7)});
    Image("b.sav", {Save("A", 90), Save("A", 5)});
    const CliRun run = Run({"diff", "@a.sav", "@b.sav"});
    EXPECT_EQ(Lines(run.out), (Strings{"\"A\" (SRAM Save): newer in " + Quoted("a.sav") +
                                           " by 00:00:00 (10 frames)",
                                       "\"A\" (SRAM Save): the same in both",
                                       "\"A\" (SRAM Save): only in " + Quoted("a.sav")}));

    // Comparing a file with itself must pair each of the three equal titles with its own copy.
    const CliRun self = Run({"diff", "@a.sav", "@a.sav"});
    EXPECT_EQ(self.code, 0);
    EXPECT_EQ(Lines(self.out), Strings(3, "\"A\" (SRAM Save): the same in both"));
}

TEST_F(CompareTest, DiffJsonGivesBothEntriesAndTheDifference)
{
    Image("a.sav", {Save("Old", -5), Save("Here", 1)});
    Image("b.sav", {Save("Old", 3)});
    const CliRun run = Run({"diff", "@a.sav", "@b.sav", "--json"});
    // Stops here on a wrong status, because parsing output that is not JSON would throw.
    ASSERT_EQ(run.code, 1) << run.err;
    const nlohmann::json diff = nlohmann::json::parse(run.out);
    EXPECT_EQ(diff["a"], Path("a.sav"));
    ASSERT_EQ(diff["entries"].size(), 2u);
    const nlohmann::json& old = diff["entries"][0];
    EXPECT_EQ(old["title"], "Old");
    EXPECT_EQ(old["status"], "newer_b") << "a negative play time is less";
    // The difference is a minus b, with its sign: -5 - 3 = -8. A negative value therefore goes
    // with "newer_b".
    EXPECT_EQ(old["frames_difference"], -8);
    EXPECT_EQ(old["a"]["line"], 1);
    EXPECT_EQ(old["b"]["frames"], 3);
    const nlohmann::json& here = diff["entries"][1];
    EXPECT_EQ(here["status"], "only_a");
    // The missing side is written as null and not left out. The const operator[] used here needs
    // the key to exist.
    EXPECT_TRUE(here["b"].is_null());
    EXPECT_TRUE(here["frames_difference"].is_null());
}

TEST_F(CompareTest, DiffOfAFileThatCannotBeReadFails)
{
    Image("a.sav", {Save("A", 1)});
    const CliRun run = Run({"diff", "@a.sav", "@missing.sav"});
    EXPECT_EQ(run.code, 3);
    // No partial listing is printed for the file that could be read.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(Path("missing.sav")), std::string::npos) << run.err;
}

// Must stay above kMerges, whose cases copy it as their default source, and below kCfg, which it
// copies: these objects are initialized in the order they are defined.
const Entries kSource = {Save("A", 500), Save("B", 10), kCfg, Save("C", 7)};

// merge ends with 0 when it brings over all it may; a CFG, never copied, is
// named as left alone and changes nothing.
struct MergeCase
{
    const char* name;
    Strings flags;
    // Empty means that no destination file exists before the merge, not that it is an image
    // without entries.
    Entries into;
    int code;
    // Compared byte for byte as a whole image, so the order of the entries counts too.
    Entries after;
    // Comes last so that a case can leave it out and get kSource.
    Entries source = kSource;
};

// New entries are appended in source order, and a newer save replaces the old one on its own line.
// Without --newer an existing title is left as it is, so "A" stays at 100 although the source has
// 500.
const MergeCase kMerges[] = {
    {"NewOnly", {}, {Save("A", 100), kCfg}, 0, {Save("A", 100), kCfg, Save("B", 10), Save("C", 7)}},
    {"Newer",
     {"--newer"},
     {Save("A", 100), kCfg},
     0,
     {Save("A", 500), kCfg, Save("B", 10), Save("C", 7)}},
    {"OlderLeftAlone",
     {"--newer"},
     {Save("A", 900), Save("B", 10), kCfg, Save("C", 7)},
     0,
     {Save("A", 900), Save("B", 10), kCfg, Save("C", 7)}},
    {"IntoANewFile", {}, {}, 0, {Save("A", 500), Save("B", 10), Save("C", 7)}},
    {"OnlyACfg", {"--newer"}, {Save("A", 1)}, 0, {Save("A", 1)}, {kCfg}},
    {"FullDestination",
     {"--newer"},
     []
     {
         // 39 entries and "A" make 40, which leaves no room for "B" and "C". "A" can still be
         // replaced because that takes no new line, so the merge writes the file and yet ends with
         // 1.
         Entries e = Numbered("D", 39);
         e.push_back(Save("A", 1));
         return e;
     }(),
     1,
     []
     {
         Entries e = Numbered("D", 39);
         e.push_back(Save("A", 500));
         return e;
     }()},
};

class MergeCommandCase : public CompareTest, public testing::WithParamInterface<MergeCase>
{
};

TEST_P(MergeCommandCase, BringsWhatIsNewOrNewer)
{
    const MergeCase& c = GetParam();
    Image("src.sav", c.source);
    // For an empty list only the path is formed and nothing is written, so merge has to create the
    // file itself.
    const std::string dest = c.into.empty() ? Path("d.sav") : Image("d.sav", c.into);
    Strings args = {"merge", "@src.sav", "--into", "@d.sav"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const CliRun run = Run(args);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_EQ(ReadAll(dest), ImageOf(c.after));
    // A refused entry is named, and the others are still written.
    EXPECT_EQ(run.err.find("Not copied: ") != std::string::npos, c.code != 0) << run.err;
    // The file replaced is kept; a file untouched, or none, is not.
    const bool replaced = !c.into.empty() && ImageOf(c.after) != ImageOf(c.into);
    // For example, OlderLeftAlone ends with the bytes it began with and leaves no backup, while
    // Newer changes "A" and leaves one.
    EXPECT_EQ(BackupNames().size(), replaced ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Compare, MergeCommandCase, testing::ValuesIn(kMerges), test::CaseName());

TEST_F(CompareTest, MergeSaysWhatItDoesAndADryRunWritesNothing)
{
    Image("src.sav", {Save("A", 3700), Save("N", 1), kCfg});
    const std::string dest = Image("d.sav", {Save("A", 100)});
    const std::vector<std::uint8_t> before = ReadAll(dest);
    const CliRun dry = Run({"merge", "@src.sav", "--into", "@d.sav", "--newer", "--dry-run"});
    EXPECT_EQ(dry.code, 0);
    EXPECT_EQ(Lines(dry.out), (Strings{"Would copy line 2 \"N\" of " + Quoted("src.sav") +
                                           " to line 2 of " + Quoted("d.sav") + ".",
                                       "Would replace line 1 \"A\" of " + Quoted("d.sav") +
                                           " with line 1 \"A\" of " + Quoted("src.sav") +
                                           ", 00:01:00 (3600 frames) newer.",
                                       "Dry run: nothing was written."}));
    // The note about the CFG goes to standard error even in a dry run, and the status stays 0.
    EXPECT_EQ(dry.err, "tarnwick-cli: Left alone: line 3 \"CFG\" of " + Quoted("src.sav") +
                           ": an entry titled \"CFG\" is never copied.\n");
    EXPECT_EQ(ReadAll(dest), before);
    EXPECT_TRUE(BackupNames().empty());

    // Each entry meets itself with equal play time, so nothing is newer and the file is not
    // written.
    const CliRun none = Run({"merge", "@d.sav", "--into", "@d.sav", "--newer"});
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.out, Quoted("d.sav") + " already holds every entry of " + Quoted("d.sav") +
                            " with as much play time or more; nothing was written.\n");
    EXPECT_EQ(ReadAll(dest), before);
}

TEST_F(CompareTest, MergeNewerNamesASaveThatDiffersAtTheSamePlayTime)
{
    // With 50 frames on both sides neither copy is newer. The destination keeps its own, with
    // checksum 2, and "N" is still brought over.
    Image("src.sav", {Save("A", 50, 1), Save("N", 1)});
    const std::string dest = Image("d.sav", {Save("A", 50, 2)});
    const CliRun run = Run({"merge", "@src.sav", "--into", "@d.sav", "--newer"});
    EXPECT_EQ(run.code, 0) << "nothing was refused";
    EXPECT_EQ(run.err, "tarnwick-cli: Left alone: line 1 \"A\" of " + Quoted("src.sav") +
                           ": the same play time in both, but other bytes.\n");
    EXPECT_EQ(ReadAll(dest), ImageOf({Save("A", 50, 2), Save("N", 1)}));
}

TEST_F(CompareTest, MergeIntoAFileThatIsNoImageIsRefusedAsEverySaveIs)
{
    Image("src.sav", {Save("A", 1)});
    const std::string dest = File("d.sav", std::vector<std::uint8_t>(100, 'x'));
    const CliRun run = Run({"merge", "@src.sav", "--into", "@d.sav"});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_EQ(ReadAll(dest), std::vector<std::uint8_t>(100, 'x'));
    // The refusal must name the flag that lets the user go ahead.
    EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
}

TEST_F(CompareTest, MergeResultTooLargeForAnImageIsRefused)
{
    // Three bodies of 30,000 bytes do not fit in one image.
    Image("src.sav", {Block(30048, 1, "Big"), Block(30048, 1, "Huge")});
    // "Had" and "Big" fit together, and "Huge" would be the third. Entries are tried in source
    // order, so the first is written and only the second refused.
    const std::string dest = Image("d.sav", {Block(30048, 1, "Had")});
    const CliRun run = Run({"merge", "@src.sav", "--into", "@d.sav"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "tarnwick-cli: Not copied: line 2 \"Huge\" of " + Quoted("src.sav") +
                           ": it would not fit in the image.\n");
    EXPECT_EQ(ReadAll(dest), ImageOf({Block(30048, 1, "Had"), Block(30048, 1, "Big")}));
}

TEST_F(CompareTest, BackupsOfOnlyCutBackupsSayNoChanges)
{
    const std::string dest = Image("d.sav", {Save("A", 1), Save("B", 2)});
    ASSERT_EQ(Run({"delete", "@d.sav", "1"}).code, 0);
    ASSERT_EQ(Run({"delete", "@d.sav", "1"}).code, 0);
    for (const std::string& name : BackupNames())
    {
        std::vector<std::uint8_t> cut = ReadAll(BackupFolder() + name);
        // Cuts the backup short, so its entries can no longer be compared with anything.
        cut.resize(1000);
        WriteAll(BackupFolder() + name, cut);
    }
    const CliRun run = Run({"backups", "@d.sav"});
    EXPECT_EQ(run.code, 0) << run.err;
    const Strings lines = Lines(run.out);
    // One line for each backup, with no "Since" or "Then" line below it, as there is nothing whole
    // to compare.
    ASSERT_EQ(lines.size(), 2u) << run.out;
    for (const std::string& line : lines)
        EXPECT_NE(line.find("not a whole image"), std::string::npos) << line;
}

TEST_F(CompareTest, BackupsSayWhatEachSaveChangedWithThePlayTime)
{
    Image("src.sav", {Save("A", 3601)});
    Image("d.sav", {Save("A", 1), Save("B", 2)});
    // The first backup holds A at 1 and B. The delete that follows makes a second one, with A at
    // 3601 and B, and leaves only A in the file.
    ASSERT_EQ(Run({"merge", "@src.sav", "--into", "@d.sav", "--newer"}).code, 0);
    ASSERT_EQ(Run({"delete", "@d.sav", "2"}).code, 0);
    const Strings lines = Lines(Run({"backups", "@d.sav"}).out);
    ASSERT_EQ(lines.size(), 4u);
    // The newest backup comes first, and "Since" compares it with the file as it is now: only "B"
    // is gone.
    EXPECT_EQ(lines[1], "   Since: removed \"B\"");
    // "Then" compares the older backup with the one made after it: 3601 - 1 = 3600 frames, or one
    // minute.
    EXPECT_EQ(lines[3], "   Then: \"A\" played 00:01:00 (3600 frames) more");
}

} // namespace
} // namespace tarnwick::test::cli
