// The built program on fixture images: what it prints, what it writes, and
// how it ends.
#include "cli/cli_fixture.h"
#include "io/paths.h"

#include "display/codepage.h"
#include "display/messages.h"
#include "edit/pane_edits.h"
#include "image/save_image.h"
#include "support/platform.h"
#include "support/table_cases.h"
#include "version.h"

#include <nlohmann/json.hpp>

#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick::test::cli
{
namespace
{

using tarnwick::test::PrintTo;
using Strings = std::vector<std::string>;

// The whole output is compared, so column widths count too. The title column is as wide as the
// longest title as shown, "\x1B[31mRed\x07" at 15 characters, plus two spaces. Padding goes by
// characters and not by UTF-8 bytes: "Café € \\" is 9 characters and gets 8 spaces, though é and €
// take five bytes between them.
TEST_F(ProgramTest, ListShowsEveryEntryAndTheStatistics)
{
    Image("s.sav", EveryKind());
    const CliRun run = Run({"list", "@s.sav"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    // The sizes add up with their sign: 112+88+52+60+50-32768 is -32406 used. Free space is the
    // empty image's 57340 less that, so 57340+32406 = 89746, more than a file can hold. The
    // percentage fits 100 less the whole percent of 65536 that is free: 136 gives -36.
    EXPECT_EQ(Lines(run.out), (Strings{
                                  "1  Quest of Ages    Save State     112  05:07:09",
                                  "2  Café € \\\\        SRAM Save       88  -1:-1:-2",
                                  "3  AB               Config          52  00:00:00",
                                  "4  \\x1B[31mRed\\x07  Unknown         60  00:00:00",
                                  "5   spaced          Unknown         50  00:00:00",
                                  "6  Neg              Save State  -32768  00:00:00",
                                  "Free Space=89746bytes",
                                  "Used Space=-32406 (-36%)",
                                  "Free Slots=34/40",
                              }));
}

// An image with no entries still shows 13% used beside 0 bytes: 57340 is 87 whole percent of
// 65536, and the rest counts as used. No heading or blank line stands before the three statistics.
TEST_F(ProgramTest, ListOfAnEmptyImageIsTheStatisticsAlone)
{
    Image("e.sav", {});
    const CliRun run = Run({"list", "@e.sav"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(Lines(run.out),
              (Strings{"Free Space=57340bytes", "Used Space=0 (13%)", "Free Slots=40/40"}));
}

// Checks the values that the text listing rounds or escapes: raw frames, the checksum, the title
// both as text and as the stored bytes in hex.
TEST_F(ProgramTest, ListJsonHoldsEveryField)
{
    Image("s.sav", EveryKind());
    // The option may come before the command.
    const CliRun run = Run({"--json", "list", "@s.sav"});
    // An assertion and not an expectation, because parsing the output of a failed run would throw
    // and hide the message on standard error.
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    ASSERT_EQ(j["entries"].size(), 6u);
    const nlohmann::json& quest = j["entries"][0];
    EXPECT_EQ(quest["line"], 1);
    EXPECT_EQ(quest["title"], "Quest of Ages");
    EXPECT_EQ(quest["type"], 0);
    EXPECT_EQ(quest["type_name"], "Save State");
    EXPECT_EQ(quest["size"], 112);
    // Play time counts 60 frames to the second and drops the rest: 5 h 7 min 9 s is 18429 seconds
    // or 1105740 frames, and the 30 left over do not show.
    EXPECT_EQ(quest["frames"], 1105770);
    EXPECT_EQ(quest["play_time"], "05:07:09");
    EXPECT_EQ(quest["checksum"], -1);
    EXPECT_EQ(quest["extra"], 0);
    // The body is the size less the 48-byte header: 112-48 = 64.
    EXPECT_EQ(quest["body_bytes"], 64);

    const nlohmann::json& cafe = j["entries"][1];
    // In JSON the title is plain UTF-8 with its one backslash. The doubling seen in the text
    // listing belongs to that listing's own escapes, where a backslash also starts \x1B.
    EXPECT_EQ(cafe["title"], "Caf\xC3\xA9 \xE2\x82\xAC \\");
    // The hex covers all 32 title bytes, so it has 64 digits: 16 for the eight bytes of the title
    // and 48 zeros for the fill. Byte e9 is é and byte 80 is € in the code page.
    EXPECT_EQ(cafe["title_hex"], "436166e92080205c" + std::string(48, '0'));
    EXPECT_EQ(cafe["frames"], -61);
    // Negative times round down in each part: -61 frames is just past one second below zero, so it
    // shows as -2 seconds, -1 minute and -1 hour.
    EXPECT_EQ(cafe["play_time"], "-1:-1:-2");
    EXPECT_EQ(cafe["checksum"], 123);
    EXPECT_EQ(cafe["extra"], 7);
    EXPECT_EQ(cafe["type_name"], "SRAM Save");

    EXPECT_EQ(j["entries"][2]["title"], "AB");
    // The title ends at its first NUL, yet the hex keeps the "CD" stored behind it. Bytes that the
    // shown title leaves out can still be read here.
    EXPECT_EQ(j["entries"][2]["title_hex"], "4142004344" + std::string(54, '0'));
    EXPECT_EQ(j["entries"][2]["type_name"], "Config");
    // JSON holds the control bytes themselves once parsed; the \x1B spelling is for the terminal.
    EXPECT_EQ(j["entries"][3]["title"], "\x1B[31mRed\x07");
    EXPECT_EQ(j["entries"][3]["type"], 7);
    EXPECT_EQ(j["entries"][3]["type_name"], "Unknown");
    EXPECT_EQ(j["entries"][4]["title"], " spaced ");
    EXPECT_EQ(j["entries"][4]["type"], -8);
    // A size below the header's 48 bytes leaves no body, so the body count is 0 and not -32816.
    EXPECT_EQ(j["entries"][5]["size"], -32768);
    EXPECT_EQ(j["entries"][5]["body_bytes"], 0);

    EXPECT_EQ(j["free_space"], 89746);
    EXPECT_EQ(j["used_space"], -32406);
    EXPECT_EQ(j["used_percent"], -36);
    EXPECT_EQ(j["free_slots"], 34);
}

// One way to name an entry of the EveryKind image, and the five lines that show prints for it.
struct ShowCase
{
    // PrintsTheFiveDetailLines looks for "ByRawTitleBytes" by this name to skip it on Windows, so
    // a new name must be changed there as well.
    const char* name;
    std::string entry;
    Strings lines;
};

// Shared by three cases that name the same entry in different ways: by its stored code page bytes,
// by UTF-8 text with one backslash, and by the escaped form the listing prints.
const Strings kCafeDetails{"Title: Café € \\\\", " Time: -1:-1:-2", " Size: 88 (88)",
                           " Type: 1 (SRAM Save)", " CS: 123"};

// Size is printed twice: first as the header gives it, then in brackets as the bytes the entry
// takes up. They differ just for the last case, where -32768 is held as the 48 bytes of a header.
const ShowCase kShows[] = {
    {"ByLine",
     "1",
     {"Title: Quest of Ages", " Time: 05:07:09", " Size: 112 (112)", " Type: 0 (Save State)",
      " CS: -1"}},
    {"ByRawTitleBytes", "Caf\xE9 \x80 \\", kCafeDetails},
    {"ByUtf8Title", "Caf\xC3\xA9 \xE2\x82\xAC \\", kCafeDetails},
    {"ByTitleAsListed", "Café € \\\\", kCafeDetails},
    {"TitleUpToItsNul",
     "AB",
     {"Title: AB", " Time: 00:00:00", " Size: 52 (52)", " Type: 2 (Config)", " CS: 0"}},
    {"ControlBytesEscaped",
     "4",
     {"Title: \\x1B[31mRed\\x07", " Time: 00:00:00", " Size: 60 (60)", " Type: 7 (Unknown)",
      " CS: 0"}},
    // Spaces go from the ends of all 32 bytes; those before the NUL fill stay.
    {"SpacesBeforeTheNulFillStay",
     " spaced ",
     {"Title: spaced ", " Time: 00:00:00", " Size: 50 (50)", " Type: -8 (Unknown)", " CS: 0"}},
    {"NegativeSizeHeldAsHeaderAlone",
     "6",
     {"Title: Neg", " Time: 00:00:00", " Size: -32768 (48)", " Type: 0 (Save State)", " CS: 0"}},
};

class ShowTest : public ProgramTest, public testing::WithParamInterface<ShowCase>
{
};

// The lines are compared whole and in order, so a sixth line or a change of spacing fails as well.
TEST_P(ShowTest, PrintsTheFiveDetailLines)
{
    if (test::kWindows && std::string_view(GetParam().name) == "ByRawTitleBytes")
        GTEST_SKIP() << test::kNoRawArguments;
    Image("s.sav", EveryKind());
    const CliRun run = Run({"show", "@s.sav", GetParam().entry});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Lines(run.out), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cli, ShowTest, testing::ValuesIn(kShows), test::CaseName());

TEST_F(ProgramTest, ShowJsonIsOneEntryOfTheListing)
{
    Image("s.sav", EveryKind());
    const CliRun shown = Run({"show", "--json", "@s.sav", "5"});
    const CliRun listed = Run({"list", "--json", "@s.sav"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(nlohmann::json::parse(shown.out), nlohmann::json::parse(listed.out)["entries"][4]);
}

// Edits made through the program and through the core give the same image.
struct EditCase
{
    const char* name;
    // A name with "@" stands for a file in the test's own folder; Run puts the real path in its
    // place, also behind "--to=".
    Strings args;
    const char* written; // the file the edit writes
    // Makes the same change to a pane in memory. It gets dest as d.sav stands before the run, with
    // four entries, and source holds the entries of s.sav counted from 0.
    std::function<void(PaneSlots& dest, const std::vector<SlotRecord>& source)> edit;
};

// The table also covers how the command line is read: options before the command, before the other
// arguments, after them, or joined to their value by "=".
const EditCase kEdits[] = {
    {"CopyInTheOrderGiven",
     {"copy", "@s.sav", "3", "1", "--to", "@d.sav"},
     "d.sav",
     [](PaneSlots& d, const auto& s)
     {
         AppendCopy(d, s[2]);
         AppendCopy(d, s[0]);
     }},
    {"CopyWithOptionsFirst",
     {"copy", "--to", "@d.sav", "@s.sav", "Quest of Ages"},
     "d.sav",
     [](PaneSlots& d, const auto& s) { AppendCopy(d, s[0]); }},
    {"CopyWithAValuedOptionBeforeTheCommand",
     {"--to", "@d.sav", "copy", "@s.sav", "1"},
     "d.sav",
     [](PaneSlots& d, const auto& s) { AppendCopy(d, s[0]); }},
    {"CopyWithTheValueJoined",
     {"copy", "@s.sav", "1", "--to=@d.sav"},
     "d.sav",
     [](PaneSlots& d, const auto& s) { AppendCopy(d, s[0]); }},
    {"CopyOneEntryTwice",
     {"copy", "@s.sav", "2", "--to", "@d.sav", "2"},
     "d.sav",
     [](PaneSlots& d, const auto& s)
     {
         // The second "2" stands after --to and its value, and still counts as an entry. A
         // repeated entry is copied again and not merged with the first.
         AppendCopy(d, s[1]);
         AppendCopy(d, s[1]);
     }},
    {"CopyMakesAMissingDestination",
     {"copy", "@s.sav", "6", "--to", "@new.sav"},
     "new.sav",
     [](PaneSlots& d, const auto& s)
     {
         // The pane arrives with the four entries of d.sav, but new.sav does not exist before the
         // run, so the expected result starts from an empty one.
         d = PaneOf({});
         AppendCopy(d, s[5]);
     }},
    {"DeleteSeveral",
     {"delete", "@d.sav", "2", "D3"},
     "d.sav",
     [](PaneSlots& d, const auto&)
     {
         RemoveEntry(d, 3);
         RemoveEntry(d, 1);
     }},
    {"DeleteTheOnlyOnesLeft",
     {"delete", "@d.sav", "1", "2", "3", "4"},
     "d.sav",
     [](PaneSlots& d, const auto&) { d = PaneOf({}); }},
    {"MoveDown",
     {"move", "@d.sav", "1", "--down"},
     "d.sav",
     [](PaneSlots& d, const auto&) { MoveEntryDown(d, 0); }},
    {"MoveUp",
     {"move", "--up", "@d.sav", "D3"},
     "d.sav",
     [](PaneSlots& d, const auto&) { MoveEntryUp(d, 3); }},
    {"MoveToALine",
     {"move", "@d.sav", "4", "--to", "1"},
     "d.sav",
     [](PaneSlots& d, const auto&) { MoveEntryTo(d, 3, 0); }},
    {"ImportInTheOrderGiven",
     {"import", "@d.sav", "@b4.blk", "@b2.blk"},
     "d.sav",
     [](PaneSlots& d, const auto& s)
     {
         // The block files are numbered from 1 like the lines, so b4.blk is source[3] and b2.blk
         // is source[1].
         AppendCopy(d, s[3]);
         AppendCopy(d, s[1]);
     }},
    {"ImportMakesAMissingDestination",
     {"import", "@new.sav", "@b1.blk"},
     "new.sav",
     [](PaneSlots& d, const auto& s)
     {
         // As with copy, import makes the missing image, so nothing of d.sav may be left in the
         // expected pane.
         d = PaneOf({});
         AppendCopy(d, s[0]);
     }},
};

class EditTest : public ProgramTest, public testing::WithParamInterface<EditCase>
{
};

// Runs the program on real files and does the same edit on a pane in memory, then compares the two
// images.
TEST_P(EditTest, WritesWhatTheCoreEditsWrite)
{
    const std::vector<SlotRecord> source = EveryKind();
    Image("s.sav", source);
    Image("d.sav", Numbered("D", 4));
    // One block file for each source entry, for the import cases; the other cases leave them
    // unread.
    for (std::size_t i = 0; i < source.size(); ++i)
        File("b" + std::to_string(i + 1) + ".blk", BlockBytes(source[i]));
    // Must match what d.sav was written with above, or the edit would start from another state
    // than the program does.
    PaneSlots want = PaneOf(Numbered("D", 4));
    GetParam().edit(want, source);

    const CliRun run = Run(GetParam().args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(OnlyRepeatNotes(run.err)) << run.err;
    EXPECT_FALSE(run.out.empty());
    // Compares the entire file, so the magic, the end filler and the zeros behind it must agree as
    // well as the entries.
    EXPECT_EQ(ReadAll(Path(GetParam().written)), BuildImage(want));
}

INSTANTIATE_TEST_SUITE_P(Cli, EditTest, testing::ValuesIn(kEdits), test::CaseName());

// Sends five entries out to block files and back into new images, so that a header field lost on
// either way shows.
TEST_F(ProgramTest, ExportThenImportGivesBackEachEntry)
{
    const std::vector<SlotRecord> source = EveryKind();
    Image("s.sav", source);
    // The last entry, a header whose size is negative, is no whole block.
    for (int line = 1; line <= 5; ++line)
    {
        SCOPED_TRACE(line);
        const std::string blk = Path("e" + std::to_string(line) + ".blk");
        const std::string out = Path("o" + std::to_string(line) + ".sav");
        // The paths come from Path and so need no "@"; the same strings serve to read the files
        // afterwards.
        ASSERT_EQ(Run({"export", "@s.sav", std::to_string(line), blk}).code, 0);
        const SlotRecord& entry = source[static_cast<std::size_t>(line - 1)];
        EXPECT_EQ(ReadAll(blk), BlockBytes(entry));
        // The output image does not exist yet. Import makes it, which is why the entry is at index
        // 0 below.
        ASSERT_EQ(Run({"import", out, blk}).code, 0);
        EXPECT_EQ(ReadPane(out)[0], entry);
    }
}

// Refusals end with 1, say why on one line naming the file, and write nothing.
struct RefusalCase
{
    const char* name;
    // What d.sav holds before the run; empty where the case is about d41.sav instead.
    std::vector<SlotRecord> dest;
    Strings args;
    // Text to find within the message, not the whole of it. A "@d.sav" inside is replaced by the
    // real path when the test runs, since the folder is not known while the table is built.
    std::string message;
    const char* names = "d.sav"; // the file the message names
};

std::vector<RefusalCase> RefusalCases()
{
    // Two blocks of 32000 bytes make 64000, and the 2048 of "big" brings the total to 66048, more
    // than the 65536 bytes of an image. There are just three entries, so the limit of 40 plays no
    // part.
    const std::vector<SlotRecord> big{Block(32000, 0, "big1"), Block(32000, 0, "big2")};
    // Several cases fix which rule speaks and that an edit is all or nothing. A CFG entry going
    // into a full image is refused for the limit, not for its title. With 39 entries, the first of
    // two copies would fit, but the second makes 41 and neither is written. A good block file
    // given before a bad one is not imported either.
    return {
        {"CopyOfCfg", Numbered("D", 2), {"copy", "@s.sav", "CFG", "--to", "@d.sav"}, kCfgRule},
        {"CopyIntoFull", Numbered("D", 40), {"copy", "@s.sav", "1", "--to", "@d.sav"}, kLimitRule},
        {"FullBeforeCfg",
         Numbered("D", 40),
         {"copy", "@s.sav", "CFG", "--to", "@d.sav"},
         kLimitRule},
        {"SecondOfTwoOverTheLimit",
         Numbered("D", 39),
         {"copy", "@s.sav", "1", "2", "--to", "@d.sav"},
         kLimitRule},
        {"CfgAfterAnAllowedOne",
         Numbered("D", 2),
         {"copy", "@s.sav", "1", "CFG", "--to", "@d.sav"},
         kCfgRule},
        {"OverTheCapacity",
         big,
         {"copy", "@s.sav", "big", "--to", "@d.sav"},
         TooLargeMessage("@d.sav", 66048)},
        {"ImportOfCfg", Numbered("D", 2), {"import", "@d.sav", "@cfg.blk"}, kCfgRule},
        {"ImportIntoFull", Numbered("D", 40), {"import", "@d.sav", "@one.blk"}, kLimitRule},
        {"ImportShorterThanAHeader",
         Numbered("D", 2),
         {"import", "@d.sav", "@short.blk"},
         "fewer than a block's 48-byte header",
         "short.blk"},
        {"ImportLongerThanItsSize",
         Numbered("D", 2),
         {"import", "@d.sav", "@one.blk", "@long.blk"},
         "gives a size of 60 bytes but the file holds 70",
         "long.blk"},
        {"ImportOfAHeaderWithNegativeSize",
         Numbered("D", 2),
         {"import", "@d.sav", "@neg.blk"},
         "gives a size of -32768 bytes but the file holds 48",
         "neg.blk"},
        {"ImportOfAnImage",
         Numbered("D", 2),
         {"import", "@d.sav", "@s.sav"},
         "a whole image, not one block",
         "s.sav"},
        {"DestinationOfMoreThan40Blocks",
         {},
         {"delete", "@d41.sav", "1"},
         "holds blocks that were not loaded: the blocks after its 40th, from offset 2404",
         "d41.sav"},
        {"CopyIntoMoreThan40Blocks",
         {},
         {"copy", "@s.sav", "1", "--to", "@d41.sav"},
         kLimitRule,
         "d41.sav"},
    };
}

class RefusalTest : public ProgramTest, public testing::WithParamInterface<RefusalCase>
{
};

// Writes the same set of files for each case, runs one command, and compares the folder before and
// after.
TEST_P(RefusalTest, EndsWithOneAndWritesNothing)
{
    const RefusalCase& c = GetParam();
    // The CFG entry has type 0 here and type 2 in cfg.blk below. Both are refused with the same
    // rule, so the title is enough whatever the type.
    Image("s.sav", {Block(60, 0, "A"), Block(60, 0, "CFG"), Block(2048, 0, "big")});
    Image("d.sav", c.dest);
    File("cfg.blk", BlockBytes(Block(60, 2, "CFG")));
    File("one.blk", BlockBytes(Block(60, 0, "one")));
    // 30 bytes cannot hold the 48-byte header, so there is no size field to trust or to report.
    File("short.blk", std::vector<std::uint8_t>(30, 1));
    std::vector<std::uint8_t> longer = BlockBytes(Block(60, 0, "long"));
    // The header still says 60 while the file now holds 70; this is the mismatch the message
    // quotes.
    longer.resize(70);
    File("long.blk", longer);
    // 0x8000 as a signed 16-bit number is -32768. Its block file is a bare header, the 48 bytes
    // that the message sets against that size.
    File("neg.blk", BlockBytes(Block(static_cast<std::int16_t>(0x8000), 0, "neg")));
    // Put together by hand as the magic and 41 blocks with no end filler, 4+41*60 = 2464 bytes.
    // The 41st block begins at 4+40*60 = 2404, the offset in the expected message.
    std::vector<std::uint8_t> d41(kMagic.begin(), kMagic.end());
    for (int i = 0; i < 41; ++i)
    {
        const std::vector<std::uint8_t> b = BlockBytes(Block(60, 0, "X"));
        d41.insert(d41.end(), b.begin(), b.end());
    }
    File("d41.sav", d41);
    // Has to come after the last fixture file is written, or that file would count as a change
    // made by the program.
    const auto before = Snapshot();

    const CliRun run = Run(c.args);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    std::string message = c.message;
    // The 6 is the length of "@d.sav". Messages without that name are left as they are.
    if (const std::size_t at = message.find("@d.sav"); at != std::string::npos)
        message.replace(at, 6, Path("d.sav"));
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    // The name must stand in quotes with its full path, so that a message about a block file is
    // not taken for one about the destination.
    EXPECT_NE(run.err.find("\"" + Path(c.names) + "\""), std::string::npos) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    // The command line's own words: no button of the window.
    EXPECT_EQ(run.err.find("Load"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("port over"), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Cli, RefusalTest, testing::ValuesIn(RefusalCases()), test::CaseName());

// Bad command lines end with 2 and unreadable or unwritable files with 3;
// each says so on one line, prints no result and writes nothing.
struct BadCase
{
    // The names "ImageIsAPipe" and "CommandNotUtf8" are looked up in the test body to skip them on
    // Windows; keep the two places in step.
    const char* name;
    Strings args;
    int code;
    std::string message;
};

const BadCase kBad[] = {
    {"NoCommand", {}, 2, "no command given"},
    {"LoneDoubleDash", {"--"}, 2, "no command given"},
    {"UnknownCommand", {"frobnicate", "@s.sav"}, 2, "there is no command \"frobnicate\""},
    {"EmptyCommand", {"", "list", "@s.sav"}, 2, "there is no command \"\""},
    {"VersionOfACommand", {"list", "--version", "@s.sav"}, 2, "list has no option \"--version\""},
    {"HelpAfterDashesIsAnEntry",
     {"show", "@s.sav", "--", "--help"},
     2,
     "has no entry titled \"--help\""},
    {"CommandNotUtf8", {"li\xFFst", "@s.sav"}, 2, "there is no command \"li\\xFFst\""},
    {"UnknownOption",
     {"show", "@s.sav", "1", "--bogus"},
     2,
     "show has no option \"--bogus\". See \"tarnwick-cli show --help\"."},
    {"OptionOfAnotherCommand",
     {"--json", "copy", "@s.sav", "1", "--to", "@d.sav"},
     2,
     "copy has no option \"--json\"."},
    // "--" taken as --to's value leaves the word after it to be the command.
    {"DashesAsAValueBeforeTheCommand",
     {"--to", "--", "frobnicate"},
     2,
     "there is no command \"frobnicate\""},
    {"DashedEntry",
     {"show", "@s.sav", "-Dash-"},
     2,
     "show has no option \"-Dash-\". To give \"-Dash-\" as ENTRY, put \"--\" before it."},
    {"DashedImage", {"list", "-x.sav"}, 2, "To give \"-x.sav\" as IMAGE, put \"--\" before it."},
    {"MissingArgument",
     {"list"},
     2,
     "list needs IMAGE: the images to list. See \"tarnwick-cli list --help\"."},
    {"OnlyDoubleDash", {"list", "--"}, 2, "list needs IMAGE"},
    {"ExtraArgument",
     {"restore", "@s.sav", "1", "more"},
     2,
     "restore takes IMAGE [NUMBER]; \"more\" is one argument too many."},
    {"CopyWithoutDestination", {"copy", "@s.sav", "1"}, 2, "copy needs --to DEST: the image"},
    {"MissingValue", {"copy", "@s.sav", "1", "--to"}, 2, "copy's --to needs a DEST after it."},
    {"ValueThatLooksLikeAnOption",
     {"copy", "@s.sav", "1", "--to", "-d.sav"},
     2,
     "copy's --to needs a DEST after it."},
    {"RepeatedOption",
     {"copy", "@s.sav", "1", "--to", "@a.sav", "--to", "@b.sav"},
     2,
     "--to is given twice; give it once."},
    {"RepeatedFlag", {"list", "--json", "@s.sav", "--json"}, 2, "--json is given twice"},
    {"ValueOfAFlag", {"list", "--json=yes", "@s.sav"}, 2, "--json takes no value"},
    {"TwoJsonForms",
     {"list", "--json", "@s.sav", "--json-lines"},
     2,
     "list takes only one of --json and --json-lines."},
    {"LineNotANumber",
     {"move", "@s.sav", "1", "--to", "abc"},
     2,
     "move's --to is a whole number; \"abc\" is not one."},
    {"LineInHex", {"move", "@s.sav", "1", "--to", "0x2"}, 2, "\"0x2\" is not one"},
    {"BackupNumberNotANumber",
     {"restore", "@s.sav", "1.5"},
     2,
     "restore's NUMBER is a whole number; \"1.5\" is not one."},
    {"BackupNumberAfterDashes", {"restore", "@s.sav", "--", "-x"}, 2, "\"-x\" is not one."},
    {"BackupNumberAndName",
     {"restore", "@s.sav", "1", "--named", "s.sav.x.sav"},
     2,
     "restore takes NUMBER or --named BACKUP, not both."},
    {"EmptyBackupName", {"restore", "@s.sav", "--named="}, 2, "restore's --named is empty"},
    {"EmptyImage", {"list", ""}, 2, "list's IMAGE is empty; it names a file."},
    {"EmptyDestination", {"copy", "@s.sav", "1", "--to="}, 2, "copy's --to is empty"},
    {"EmptyBlockFile", {"import", "@s.sav", ""}, 2, "import's FILE is empty"},
    {"LineOutOfRange",
     {"show", "@s.sav", "4"},
     2,
     "has no line 4; its entries are 1 \"A\", 2 \"Dup\", 3 \"Dup\""},
    {"LineZero", {"show", "@s.sav", "0"}, 2, "has no line 0"},
    {"HugeLine", {"show", "@s.sav", "99999999999999999999999"}, 2, "has no line"},
    {"AbsentTitle", {"show", "@s.sav", "Nope"}, 2, "has no entry titled \"Nope\""},
    {"AmbiguousTitle", {"delete", "@s.sav", "Dup"}, 2, "\"Dup\" is the title of lines 2 and 3"},
    {"EntryOfAnEmptyImage", {"export", "@e.sav", "1", "@x.blk"}, 2, "has no entries"},
    {"MoveWithoutWhere",
     {"move", "@s.sav", "1"},
     2,
     "move needs one of --up, --down or --to LINE. See \"tarnwick-cli move --help\"."},
    {"MoveUpAndDown",
     {"move", "@s.sav", "1", "--up", "--down"},
     2,
     "move takes only one of --up and --down."},
    {"MoveToNoLine", {"move", "@s.sav", "1", "--to", "4"}, 2, "has no line 4"},
    {"DeleteTwice", {"delete", "@s.sav", "1", "A"}, 2, "named twice"},
    {"MissingImage", {"list", "@missing.sav"}, 3, "Could not open"},
    {"ImageIsAFolder", {"show", "@folder", "1"}, 3, "a folder has that name"},
    {"ImageIsAPipe", {"check", "@pipe"}, 3, "it is not an ordinary file"},
    {"ImageBehindAFile", {"list", "@s.sav/x"}, 3, "a part of the path is not a folder"},
    {"MissingDestination", {"delete", "@missing.sav", "1"}, 3, "the file does not exist"},
    {"DestinationInAMissingFolder",
     {"copy", "@s.sav", "1", "--to", "@none/d.sav"},
     3,
     "the folder does not exist"},
    {"MissingBlockFile", {"import", "@s.sav", "@missing.blk"}, 3, "Could not open"},
    {"ExportOntoAFolder", {"export", "@s.sav", "1", "@folder"}, 3, "a folder has that name"},
    {"ExportIntoAMissingFolder",
     {"export", "@s.sav", "1", "@none/x.blk"},
     3,
     "the folder does not exist"},
};

class BadLineTest : public ProgramTest, public testing::WithParamInterface<BadCase>
{
};

// Each case sees the same folder, made afresh, and the check is on the status, one line of
// message, and the folder left as it was.
TEST_P(BadLineTest, SaysWhatIsWrongAndWritesNothing)
{
    // The two Dup entries differ in type, yet the title alone is still ambiguous and delete must
    // refuse to choose.
    Image("s.sav", {Block(60, 0, "A"), Block(60, 0, "Dup"), Block(60, 1, "Dup")});
    Image("e.sav", {});
    // Serves the cases that give a folder where a file belongs, for reading and for writing.
    std::filesystem::create_directory(PathOf(Path("folder")));
    if (std::string_view(GetParam().name) == "ImageIsAPipe" && test::kWindows)
        GTEST_SKIP() << test::kNoFifos;
    if (std::string_view(GetParam().name) == "CommandNotUtf8" && test::kWindows)
        GTEST_SKIP() << test::kNoRawArguments;
    if (!test::kWindows)
    {
        // Opening a pipe to read waits until someone opens it to write, and nobody does here. A
        // program that opened it without looking at its kind first would hang instead of ending
        // with 3.
        ASSERT_EQ(test::MakeFifo(Path("pipe")), 0);
    }
    const auto before = Snapshot();

    const CliRun run = Run(GetParam().args);
    EXPECT_EQ(run.code, GetParam().code);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    // rfind with position 0 tests just the start of the string, so this asks that the message
    // begins with the program's name.
    EXPECT_EQ(run.err.rfind("tarnwick-cli: ", 0), 0u) << run.err;
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Cli, BadLineTest, testing::ValuesIn(kBad), test::CaseName());

#ifndef _WIN32
// Another user's link in a shared sticky folder, pointing at the user's own
// image: a write through it is refused and says why.
TEST_F(ProgramTest, AnotherUsersLinkInASharedStickyFolderIsNotFollowed)
{
    // Giving a link to another user is a right of root, so an ordinary run skips the test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making links of other owners needs root";
    const std::string mine = Image("mine.sav", {Block(60, 0, "A"), Block(60, 0, "B")});
    std::filesystem::create_directory(Path("shared"));
    std::filesystem::create_symlink(mine, Path("shared/card.sav"));
    // lchown changes the link itself. chown would follow it and give mine.sav away, leaving the
    // link with its old owner and the case untested. User 2002 is neither the one running the test
    // nor the owner of the folder, as the message requires.
    ASSERT_EQ(::lchown(Path("shared/card.sav").c_str(), 2002, 2002), 0);
    // The leading 1 is the sticky bit and 777 lets anyone write, the same mode as a usual /tmp.
    // Both are part of the condition under test.
    ASSERT_EQ(::chmod(Path("shared").c_str(), 01777), 0);
    const auto before = Snapshot();

    const CliRun run = Run({"delete", "@shared/card.sav", "2"});
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err, "tarnwick-cli: Could not save \"" + Path("shared/card.sav") +
                           "\": it is a symbolic link in a shared folder that anyone may write, "
                           "made by neither you nor the folder's owner, so it is not followed. "
                           "Nothing was changed.\n");
    // Covers the link and its target: neither is replaced, and no other file appears beside them.
    EXPECT_EQ(Snapshot(), before);
}
#endif

// A sparse image far past what any image can be is refused by the read that
// would take it whole, and said so.
TEST_F(ProgramTest, AHugeImageIsTooLargeToRead)
{
    // Starts as a good image of two entries, so that the delete would succeed if the size did not
    // stop it.
    const std::string huge = Image("huge.sav", {Block(60, 0, "A"), Block(60, 0, "B")});
    std::error_code ec;
    // Grows the file to 4 GiB as a hole that takes little disk space. The type is widened before
    // the shift, since 4 << 30 does not fit a 32-bit int. With the error code given, a file system
    // that refuses leads to the skip below and not to an exception.
    std::filesystem::resize_file(huge, std::uintmax_t{4} << 30, ec);
    if (ec)
        GTEST_SKIP() << "no sparse file of that size here: " << ec.message();
    const CliRun run = Run({"delete", "@huge.sav", "2"});
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err, "tarnwick-cli: Could not save \"" + huge +
                           "\": the file is too large to read: more than 16 MiB, which no image "
                           "can be. Nothing was changed.\n");
    // Asks for the size alone, so that the test need not read 4 GiB itself.
    EXPECT_EQ(std::filesystem::file_size(huge), std::uintmax_t{4} << 30);
}

struct DryRunCase
{
    const char* name;
    Strings args;
};

// The option stands before the command, right after it and at the end, and must work in each
// place. new.sav and x.blk do not exist, so a dry run that made them would show in the snapshot;
// b.blk does exist, so with --force a real export would overwrite it.
const DryRunCase kDryRuns[] = {
    {"Copy", {"copy", "--dry-run", "@s.sav", "1", "--to", "@d.sav"}},
    {"CopyToAMissingFile", {"--dry-run", "copy", "@s.sav", "1", "--to", "@new.sav"}},
    {"Delete", {"delete", "@d.sav", "1", "--dry-run"}},
    {"Move", {"move", "@d.sav", "1", "--to", "2", "--dry-run"}},
    {"Export", {"export", "@s.sav", "1", "@x.blk", "--dry-run"}},
    {"ExportOverAFile", {"export", "@s.sav", "1", "@b.blk", "--dry-run", "--force"}},
    {"Import", {"import", "@d.sav", "@b.blk", "--dry-run"}},
};

class DryRunTest : public ProgramTest, public testing::WithParamInterface<DryRunCase>
{
};

// The first line has to say what would happen and the last that nothing was written, hence at
// least two lines; what stands between is left open.
TEST_P(DryRunTest, SaysWhatItWouldDoAndTouchesNoFile)
{
    Image("s.sav", {Block(60, 0, "A")});
    Image("d.sav", Numbered("D", 3));
    File("b.blk", BlockBytes(Block(60, 0, "B")));
    const auto before = Snapshot();
    const CliRun run = Run(GetParam().args);
    EXPECT_EQ(run.code, 0) << run.err;
    const Strings lines = Lines(run.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().rfind("Would ", 0), 0u) << lines.front();
    EXPECT_EQ(lines.back(), "Dry run: nothing was written.");
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Cli, DryRunTest, testing::ValuesIn(kDryRuns), test::CaseName());

// Moving the first entry up, the last one down, or one to its own line is no error: it ends with 0
// and says that nothing was changed. The snapshot shows that the file is not written again even
// with the same bytes in mind.
TEST_F(ProgramTest, MoveThatChangesNothingWritesNothing)
{
    Image("d.sav", Numbered("D", 3));
    const auto before = Snapshot();
    for (const Strings& args :
         {Strings{"move", "@d.sav", "1", "--up"}, Strings{"move", "@d.sav", "3", "--down"},
          Strings{"move", "@d.sav", "2", "--to", "2"}})
    {
        const CliRun run = Run(args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("nothing was changed"), std::string::npos) << run.out;
    }
    EXPECT_EQ(Snapshot(), before);
}

// check names each unusual thing on a line of its own after the file's name
// and the offset, and ends with 1.
struct CheckCase
{
    const char* name;
    // A function, so the bytes are built when the case runs and not while the table is set up.
    std::function<std::vector<std::uint8_t>()> image;
    Strings found; // empty for a clean image
};

// Overwrites bytes in place from offset at. It does not grow the vector, so at plus the length of
// with must stay within bytes. The argument is taken by value, so the caller's image is left
// alone.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t at,
                                  std::vector<std::uint8_t> with)
{
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// Lays the blocks end to end behind the magic with no end filler, for chains that are cut short or
// too long.
std::vector<std::uint8_t> Blocks(const std::vector<SlotRecord>& blocks, std::size_t length)
{
    std::vector<std::uint8_t> bytes(kMagic.begin(), kMagic.end());
    for (const SlotRecord& b : blocks)
    {
        const std::vector<std::uint8_t> one = BlockBytes(b);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // Works both ways: a short length cuts into the last block, and a long one pads with zeros.
    // With 41 blocks of 60 bytes the chain ends at 2464, and the rest up to 65536 is zeros.
    bytes.resize(length, 0);
    return bytes;
}

// The findings are listed without the file name and in the order check prints them. Offsets count
// from the start of the file, so the first block is at 4 and, with one entry of 60 bytes, the end
// filler is at 64.
const CheckCase kChecks[] = {
    {"WrittenImage", [] { return ImageOf(Numbered("D", 3)); }, {}},
    {"WrittenEmptyImage", [] { return ImageOf({}); }, {}},
    // The filler's own 4 bytes and 28 zeros, fewer than a header's 48.
    {"ShortFiller",
     [] {
         // The two blocks end at 4+2*32750 = 65504, which leaves 32 bytes. That is too little for
         // another header but enough for the filler, so it must not be reported as a header cut
         // short.
         return ImageOf({Block(32750, 0, "a"), Block(32750, 1, "b")});
     },
     {}},
    {"EmptyFile",
     [] { return std::vector<std::uint8_t>{}; },
     {"offset 0: the file does not begin with the magic D7 31 A7 57.",
      "the file is 0 bytes long, not 65536."}},
    {"WrongMagic",
     [] {
         // Differs from the magic in its last byte alone, and everything behind it is still read
         // as usual, so there is one finding.
         return Patched(ImageOf(Numbered("D", 1)), 0, {0xD7, 0x31, 0xA7, 0x58});
     },
     {"offset 0: the file does not begin with the magic D7 31 A7 57."}},
    {"OneByteLonger",
     []
     {
         // The filler at 64 takes 4 bytes, so 65536-64-4 = 65468 zeros should follow. One byte
         // more makes 65469, and the same byte is reported again as lying past the end of an
         // image.
         std::vector<std::uint8_t> b = ImageOf(Numbered("D", 1));
         b.push_back(0);
         return b;
     },
     {"the file is 65537 bytes long, not 65536.",
      "offset 64: the end filler gives 65468 zero bytes, but 65469 bytes follow it.",
      "offset 65536: the file holds 1 byte from here on, past where an image ends; a save "
      "does not keep it."}},
    {"FiveThousandBytesLonger",
     []
     {
         std::vector<std::uint8_t> b = ImageOf(Numbered("D", 1));
         // The added bytes are not zero, but they lie past offset 65536. They count as bytes a
         // save drops, and not as non-zero bytes after the chain.
         b.resize(kImageSize + 5000, 0x77);
         return b;
     },
     {"the file is 70536 bytes long, not 65536.",
      "offset 64: the end filler gives 65468 zero bytes, but 70468 bytes follow it.",
      "offset 65536: the file holds 5000 bytes from here on, past where an image ends; a save "
      "does not keep them."}},
    {"OneFillerByteNotZero",
     [] { return Patched(ImageOf(Numbered("D", 1)), 30000, {0x01}); },
     {"offset 30000: 1 byte after the end of the chain is not zero, here; a save writes zeros "
      "there."}},
    {"NoMagicFourZeros",
     [] { return std::vector<std::uint8_t>(4, 0); },
     {"offset 0: the file does not begin with the magic D7 31 A7 57.",
      "the file is 4 bytes long, not 65536."}},
    {"NoMagicAHeaderOfText",
     [] { return std::vector<std::uint8_t>(48, 'x'); },
     {"offset 0: the file does not begin with the magic D7 31 A7 57.",
      "the file is 48 bytes long, not 65536.",
      "offset 4: the file ends inside the header here: only 44 of its 48 bytes are there.",
      "offset 4: 44 bytes after the end of the chain are not zero, the first here; a save "
      "writes zeros there."}},
    {"NoMagicImageOfZeros",
     [] { return std::vector<std::uint8_t>(kImageSize, 0); },
     {"offset 0: the file does not begin with the magic D7 31 A7 57."}},
    {"FillerLengthWrong",
     [] {
         // Two entries put the filler at 4+2*60 = 124, and its length is at 126 with the low byte
         // first. 7F FF is therefore 0xFF7F = 65407, one less than the 65408 bytes that follow.
         return Patched(ImageOf(Numbered("D", 2)), 126, {0x7F, 0xFF});
     },
     {"offset 124: the end filler gives 65407 zero bytes, but 65408 bytes follow it."}},
    {"MoreThan40Blocks",
     [] { return Blocks(Numbered("B", 41), 65536); },
     {"offset 2404: the chain holds 41 blocks; the reader loads only the first 40, and the "
      "rest begins here."}},
    {"HeaderCut",
     []
     {
         // Cuts the file at 84, 20 bytes into the second header, which begins at 64. No entry is
         // named in the finding, unlike a cut in the body, where the whole header is there to give
         // the title.
         std::vector<std::uint8_t> b = Blocks({Block(60, 0, "a"), Block(100, 0, "cut")}, 84);
         return b;
     },
     {"the file is 84 bytes long, not 65536.",
      "offset 64: the file ends inside the header here: only 20 of its 48 bytes are there.",
      "offset 64: 4 bytes after the end of the chain are not zero, the first here; a save "
      "writes zeros there."}},
    {"BodyCut",
     [] {
         // The second entry begins at 64 and its body at 112, so a length of 122 leaves 10 of the
         // 200-48 = 152 body bytes.
         return Blocks({Block(60, 0, "a"), Block(200, 1, "cut")}, 122);
     },
     {"the file is 122 bytes long, not 65536.",
      "offset 64: the file ends inside the body of entry 2 \"cut\": only 10 of its 152 body "
      "bytes are there."}},
    {"BlocksAfterAChainEnd",
     [] {
         // An entry of 48 bytes is a header with no body, and it ends the chain at 4+48 = 52. The
         // block behind it is sound but out of reach, and check counts it instead of leaving it
         // out silently.
         return ImageOf({Block(48, 0, "short"), Block(60, 0, "after")});
     },
     {"offset 52: entry 1 \"short\" ends the chain, so the reader never reaches the 1 block "
      "from here."}},
};

class CheckTest : public ProgramTest, public testing::WithParamInterface<CheckCase>
{
};

// Writes the case's bytes as they are and runs check once; a clean image and one with findings
// then go separate ways.
TEST_P(CheckTest, NamesWhatIsUnusual)
{
    File("i.sav", GetParam().image());
    const CliRun run = Run({"check", "@i.sav"});
    // Findings are the result of the command and belong on standard output, even when it ends with
    // 1.
    EXPECT_EQ(run.err, "");
    if (GetParam().found.empty())
    {
        EXPECT_EQ(run.code, 0);
        ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
        // Compares the start of the line and leaves out the number of entries, which differs
        // between the clean cases.
        EXPECT_EQ(run.out.rfind(Path("i.sav") + ": a clean image with ", 0), 0u) << run.out;
        return;
    }
    EXPECT_EQ(run.code, 1);
    // Each line says the file it is about, so that grep keeps it.
    Strings found;
    for (const std::string& line : GetParam().found)
        found.push_back(Path("i.sav") + ": " + line);
    EXPECT_EQ(Lines(run.out), found);
}

INSTANTIATE_TEST_SUITE_P(Cli, CheckTest, testing::ValuesIn(kChecks), test::CaseName());

// Several images in one call: each listing headed by its name, the missing
// one named on standard error, the code the worst of them.
TEST_F(ProgramTest, SeveralImagesInOneCall)
{
    Image("a.sav", {Block(60, 0, "A")});
    std::vector<std::uint8_t> cut = ImageOf({Block(60, 0, "B")});
    // The one entry ends at 4+60 = 64, so the cut at 100 falls in the zeros after it. The entry
    // stays whole: list can end with 0 while check ends with 1.
    cut.resize(100);
    File("cut.sav", cut);

    const CliRun check = Run({"check", "@a.sav", "@missing.sav", "@cut.sav"});
    EXPECT_EQ(check.code, 3);
    // check's lines each name their file: no headings.
    const Strings found = Lines(check.out);
    // More findings may follow about the cut file, so just the first two lines are compared. The
    // assertion keeps the range below from running past the end.
    ASSERT_GE(found.size(), 2u) << check.out;
    EXPECT_EQ(Strings(found.begin(), found.begin() + 2),
              (Strings{Path("a.sav") + ": a clean image with 1 entry.",
                       Path("cut.sav") + ": the file is 100 bytes long, not 65536."}));
    EXPECT_EQ(Lines(check.err).size(), 1u) << check.err;
    EXPECT_NE(check.err.find(Path("missing.sav")), std::string::npos) << check.err;
    // Without the missing file, the damaged one sets the status. The next line shows that giving a
    // clean image twice is no error.
    EXPECT_EQ(Run({"check", "@a.sav", "@cut.sav"}).code, 1);
    EXPECT_EQ(Run({"check", "@a.sav", "@a.sav"}).code, 0);

    const CliRun list = Run({"list", "@cut.sav", "@a.sav"});
    EXPECT_EQ(list.code, 0) << list.err;
    const Strings lines = Lines(list.out);
    // Each listing is a heading, one entry and three statistics, 5 lines; with the blank line
    // between them that makes 11. So the blank is at index 5 and the second heading at 6.
    ASSERT_EQ(lines.size(), 11u) << list.out;
    EXPECT_EQ(lines[0], Path("cut.sav") + ":");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], Path("a.sav") + ":");

    const CliRun json = Run({"list", "--json", "@a.sav", "@missing.sav", "@cut.sav"});
    EXPECT_EQ(json.code, 3);
    const nlohmann::json all = nlohmann::json::parse(json.out);
    // The missing image keeps its place in the array with an error in place of entries, so the
    // results can be matched to the arguments by position.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]["image"], Path("a.sav"));
    EXPECT_EQ(all[0]["entries"][0]["title"], "A");
    EXPECT_EQ(all[1]["image"], Path("missing.sav"));
    EXPECT_NE(all[1]["error"].get<std::string>().find("Could not open"), std::string::npos);
    EXPECT_FALSE(all[1].contains("entries"));
    EXPECT_EQ(all[2]["entries"].size(), 1u);
}

// --json-lines gives the objects of --json's array one to a line, the same
// for one image as for several; the array, written as each image is read, is
// the text a dump of the whole array gives.
TEST_F(ProgramTest, ListJsonLinesIsOneObjectPerImageWhateverTheCount)
{
    using Json = nlohmann::ordered_json;
    Image("a.sav", {Block(60, 0, "A"), Block(70, 1, "B")});
    std::vector<std::uint8_t> cut = ImageOf({Block(60, 0, "C")});
    cut.resize(100);
    File("cut.sav", cut);

    const CliRun array = Run({"list", "--json", "@a.sav", "@missing.sav", "@cut.sav"});
    const Json all = Json::parse(array.out);
    // ordered_json keeps the keys in the order read, so writing the parsed value out again gives
    // the same text if the program used the same layout: an indent of 2 and one line end after the
    // array.
    EXPECT_EQ(array.out, all.dump(2) + "\n");

    const CliRun lines = Run({"list", "--json-lines", "@a.sav", "@missing.sav", "@cut.sav"});
    EXPECT_EQ(lines.code, 3);
    // The form of the JSON must not change what is said about the missing file on standard error.
    EXPECT_EQ(lines.err, array.err);
    const Strings objects = Lines(lines.out);
    ASSERT_EQ(objects.size(), all.size()) << lines.out;
    for (std::size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(Json::parse(objects[i]), all[i]) << objects[i];

    const CliRun single = Run({"list", "--json-lines", "@a.sav"});
    EXPECT_EQ(single.code, 0);
    ASSERT_EQ(Lines(single.out).size(), 1u) << single.out;
    Json one = Json::parse(single.out);
    // With --json-lines even a single image carries its name; --json gives a single image without
    // it. The key is taken out before the two are compared.
    EXPECT_EQ(one["image"], Path("a.sav"));
    one.erase("image");
    EXPECT_EQ(one, Json::parse(Run({"list", "--json", "@a.sav"}).out));

    const CliRun missing = Run({"list", "--json-lines", "@missing.sav"});
    EXPECT_EQ(missing.code, 3);
    // The object for a missing file is printed even when it is the sole image, the same as in the
    // array above.
    EXPECT_EQ(Json::parse(missing.out), all[1]);
}

// Many images' text is written out together: past what is written at once,
// each image's object is still whole, in its turn, and the message of one
// that cannot be read is said once.
TEST_F(ProgramTest, ListJsonOfManyFullImagesIsEachImagesOwnText)
{
    // Filled to the limit so that each object is long, with the three types taking turns.
    std::vector<SlotRecord> full;
    for (int i = 0; i < kMaxEntries; ++i)
        full.push_back(Block(60, static_cast<std::int16_t>(i % 3), "Entry " + std::to_string(i)));
    Image("full.sav", full);
    std::vector<std::string> args{"list", "--json-lines"};
    // The seventh of twelve is missing, so there is full output both before and after the error.
    for (int i = 0; i < 12; ++i)
        args.push_back(i == 6 ? "@missing.sav" : "@full.sav");
    const CliRun lines = Run(args);
    EXPECT_EQ(lines.code, 3);
    const std::string one = Run({"list", "--json-lines", "@full.sav"}).out;
    const std::string missing = Run({"list", "--json-lines", "@missing.sav"}).out;
    std::string expected;
    // Pieces the expected text together from single runs. A part lost, doubled or out of turn
    // where the output is written in portions would break the equality.
    for (int i = 0; i < 12; ++i)
        expected += i == 6 ? missing : one;
    EXPECT_EQ(lines.out, expected);
    EXPECT_EQ(lines.err, Run({"list", "--json-lines", "@missing.sav"}).err);

    // Runs the same arguments again in the array form, where the separators between objects are at
    // stake too. The parse fails if one is missing.
    args[1] = "--json";
    const nlohmann::ordered_json all = nlohmann::ordered_json::parse(Run(args).out);
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[0], all[11]);
    EXPECT_TRUE(all[6].contains("error")) << all[6];
}

// Whatever the bytes of the titles and of the names, each JSON form is the
// text a dump of its value gives: escapes, layout and the replacement of
// bytes that are not UTF-8 as the library writes them.
struct JsonTextCase
{
    const char* name;
    // The bytes of the file name, which need not be UTF-8; such names are skipped on Windows.
    std::string file;
    bool exists = true;
};

const JsonTextCase kJsonTexts[] = {
    {"PlainName", "s.sav"},
    {"QuoteAndBackslashInName", "q\"b\\.sav"},
    {"NameNotUtf8", "n\xFF\x80.sav"},
    {"MissingNameNotUtf8", "m\xFF.sav", false},
};

class JsonTextTest : public ProgramTest, public testing::WithParamInterface<JsonTextCase>
{
};

TEST_P(JsonTextTest, IsTheTextADumpOfItsValueGives)
{
    using Json = nlohmann::ordered_json;
    const JsonTextCase& c = GetParam();
    if (test::kWindows && c.file != "s.sav")
        GTEST_SKIP() << test::kNoRawArguments;
    // Every byte a string escapes and DEL; then bytes past ASCII, one the
    // code page leaves undefined, with escapes beside them.
    if (c.exists)
    {
        // Both titles hold quotes, backslashes and line ends. 0x81 has no character in the code
        // page, and 0xFF is ÿ.
        std::vector<SlotRecord> entries{Block(60, 0, "\"q\" \\ \b\f\n\r\t\x01\x1F\x7F"),
                                        Block(60, 0, "\x81\xFF\"\\\n")};
        // Adds the six usual entries behind the two above, which makes the 8 counted below.
        for (const SlotRecord& r : EveryKind())
            entries.push_back(r);
        Image(c.file, entries);
    }
    // By default the library throws on bytes that are not UTF-8; with replace it writes U+FFFD for
    // them. An indent of -1 gives the compact form on one line, as --json-lines needs.
    const auto dump = [](const Json& value, int indent)
    { return value.dump(indent, ' ', false, Json::error_handler_t::replace); };
    const std::string at = "@" + c.file;

    const CliRun one = Run({"list", "--json", at});
    // The same file given twice is enough to get the array form, where each object also carries
    // the image's name.
    const CliRun several = Run({"list", "--json", at, at});
    const CliRun lines = Run({"list", "--json-lines", at, at});
    // A single missing image prints nothing with --json, and parsing an empty text would throw, so
    // that case is compared with an empty string.
    for (const CliRun* run : {&one, &several})
        EXPECT_EQ(run->out, run->out.empty() ? "" : dump(Json::parse(run->out), 2) + "\n");
    for (const std::string& line : Lines(lines.out))
        EXPECT_EQ(line, dump(Json::parse(line), -1));
    const Json all = Json::parse(several.out);
    ASSERT_EQ(all.size(), 2u);
    // Even a name that is not UTF-8 has to come out in a form JSON can hold; ShownName gives the
    // form expected here.
    EXPECT_EQ(all[0]["image"], ShownName(Path(c.file)));
    EXPECT_EQ(Lines(lines.out).size(), 2u);
    if (!c.exists)
    {
        // There is nothing more to check for a missing file: no output for one image, and the
        // array form gives the message as its error.
        EXPECT_EQ(one.out, "");
        EXPECT_EQ(all[0]["error"].get<std::string>().find(ShownName(c.file)) != std::string::npos,
                  true)
            << all[0];
        return;
    }
    EXPECT_EQ(all[0]["entries"][0]["title"], "\"q\" \\ \b\f\n\r\t\x01\x1F\x7F");
    // The undefined byte 0x81 becomes U+0081, in UTF-8 C2 81, and 0xFF becomes ÿ, C3 BF. Neither
    // is dropped or replaced.
    EXPECT_EQ(all[0]["entries"][1]["title"], "\xC2\x81\xC3\xBF\"\\\n");
    EXPECT_EQ(all[0]["entries"].size(), 8u);

    const CliRun shown = Run({"show", "--json", at, "1"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.out, dump(Json::parse(shown.out), 2) + "\n");
    // Show prints the bare entry object with no image name around it, also when the name holds odd
    // bytes.
    EXPECT_EQ(Json::parse(shown.out), all[1]["entries"][0]);
}

INSTANTIATE_TEST_SUITE_P(Cli, JsonTextTest, testing::ValuesIn(kJsonTexts), test::CaseName());

TEST_F(ProgramTest, HelpAndVersion)
{
    const CliRun version = Run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("tarnwick-cli ") + kVersion + "\n");

    const CliRun help = Run({"--help"});
    EXPECT_EQ(help.code, 0);
    // Each of these commands has to appear in the general help and answer --help itself with
    // status 0, its own name and a table of exit statuses.
    for (const char* command : {"list", "show", "copy", "delete", "move", "export", "import",
                                "check", "backups", "restore"})
    {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
        const CliRun own = Run({command, "--help"});
        EXPECT_EQ(own.code, 0) << command;
        EXPECT_NE(own.out.find(std::string("tarnwick-cli ") + command), std::string::npos)
            << own.out;
        EXPECT_NE(own.out.find("Exit status:\n  0  "), std::string::npos) << own.out;
    }
    const std::pair<const char*, const char*> usages[] = {
        {"copy", "Usage: tarnwick-cli copy [OPTIONS] SOURCE ENTRY... --to DEST"},
        {"move", "Usage: tarnwick-cli move [OPTIONS] DEST ENTRY... (--up | --down | --to LINE)"},
        {"export", "Usage: tarnwick-cli export [OPTIONS] IMAGE ENTRY... (FILE | --to FOLDER)"},
        {"restore", "Usage: tarnwick-cli restore [OPTIONS] IMAGE [NUMBER]"},
        {"check", "Usage: tarnwick-cli check [OPTIONS] IMAGE..."},
    };
    for (const auto& [command, usage] : usages)
        EXPECT_NE(Run({command, "--help"}).out.find(std::string(usage) + "\n"), std::string::npos)
            << command;
    // These options of copy write or hold back files, so its help must name them; restore's help
    // is asked for --no-backup as well.
    for (const char* option : {"--dry-run", "--force", "--no-backup"})
        EXPECT_NE(Run({"copy", "--help"}).out.find(option), std::string::npos) << option;
    EXPECT_NE(Run({"restore", "--help"}).out.find("--no-backup"), std::string::npos);
}

} // namespace
} // namespace tarnwick::test::cli
