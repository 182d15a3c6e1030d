// The commands in-process, where a test can make the file system fail.
#include "cli/cli_fixture.h"

#include "display/messages.h"
#include "image/save_image.h"
#include "support/failing_file_system.h"
#include "support/table_cases.h"

#include <nlohmann/json.hpp>

namespace tarnwick::test::cli
{
namespace
{

using tarnwick::test::PrintTo;

struct FaultCase
{
    const char* name;
    FileStep failAt;
};

const FaultCase kFaults[] = {
    {"Create", FileStep::Create},
    {"Write", FileStep::Write},
    {"Flush", FileStep::Flush},
    {"Rename", FileStep::Rename},
};

class WriteFault : public CliTest, public testing::WithParamInterface<FaultCase>
{
};

// Whichever step of the replace fails, the old file stays and the run ends
// with 3 and the window's words.
TEST_P(WriteFault, EndsWithThreeAndKeepsTheOldFile)
{
    const std::string source = Image("s.sav", {Block(60, 0, "A")});
    const std::string dest = Image("d.sav", Numbered("D", 2));
    const std::string blk = File("b.blk", BlockBytes(Block(60, 0, "old")));
    FailingFileSystem fs;
    fs.failAt = GetParam().failAt;
    fs.error = ENOSPC;
    // Backups go to the state folder, outside this one, so the fault strikes the write of the
    // target and not the backup before it.
    fs.onlyIn = dir.file(""); // the backups are made
    // Taken once the fixtures are written and compared after the three runs. It covers the whole
    // folder, so a temporary file left behind by a failed replace would show as well as a changed
    // target.
    const auto before = Snapshot();

    // Each command is paired with the file it would replace, which is the one its message must
    // name. As each run fails, the next finds the files as they were. The block file exists
    // already, hence --force for the export.
    for (const auto& [args, target] : {
             std::pair{std::vector<std::string>{"copy", source, "1", "--to", dest}, dest},
             std::pair{std::vector<std::string>{"delete", dest, "1"}, dest},
             std::pair{std::vector<std::string>{"export", source, "1", blk, "--force"}, blk},
         })
    {
        SCOPED_TRACE(args.front());
        const CliRun run = RunInProcess(args, fs);
        EXPECT_EQ(run.code, 3);
        // A command that could not save must not have claimed a copy or a deletion on standard
        // output.
        EXPECT_EQ(run.out, "");
        // The expected words are built from the same step and error that were injected, so the run
        // must report the step that failed and not just some failure.
        FileResult failed{GetParam().failAt, ENOSPC};
        EXPECT_EQ(run.err, "tarnwick-cli: " + SaveFailedMessage(target, failed) + "\n");
    }
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Cli, WriteFault, testing::ValuesIn(kFaults), test::CaseName());

TEST_F(CliTest, SuccessSaysWhatWasDone)
{
    const std::string source = Image("s.sav", {Block(60, 0, "A"), Block(60, 0, "B")});
    const std::string dest = Path("new.sav");
    const CliRun run = RunInProcess({"copy", source, "2", "--to", dest});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{
                  "Created \"" + dest + "\" as an empty image.",
                  "Copied line 2 \"B\" of \"" + source + "\" to line 1 of \"" + dest + "\".",
                  "Saved \"" + dest + "\" with 1 entry.",
              }));
}

// A copy of a save the destination holds is appended and named on standard
// error; --replace puts it in the held copy's place. Copy and import alike.
TEST_F(CliTest, RepeatedSaveIsNamedOrReplacedWhereItStands)
{
    // The two differ in play time alone: Block makes the same body for the same size and title
    // length. 3660 - 60 = 3600 frames, which at 60 frames a second is the 00:01:00 of the note.
    const SlotRecord older = Block(60, 1, "Sky Harbor", 60);
    const SlotRecord newer = Block(60, 1, "Sky Harbor", 3660);
    const std::string source = Image("s.sav", {newer});
    const std::string blk = File("n.blk", BlockBytes(newer));
    const std::string note = "tarnwick-cli: \"" + Path("d.sav") +
                             "\": Line 3, \"Sky Harbor\", repeats line 1, with 00:01:00 (3600 "
                             "frames) more play time. --replace puts the copy in its place.\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"copy", source, "1", "--to", Path("d.sav")},
          std::vector<std::string>{"import", Path("d.sav"), blk}})
    {
        SCOPED_TRACE(args.front());
        // Written anew for each command, since the pass before left d.sav changed.
        const std::string dest = Image("d.sav", {older, Block(60, 0, "Mole Run")});
        CliRun run = RunInProcess(args);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.err, note);
        EXPECT_EQ(CountSlots(ReadPane(dest)), 3);

        // The run above appended a third entry, so the image is put back before the same command
        // is tried with --replace.
        Image("d.sav", {older, Block(60, 0, "Mole Run")});
        std::vector<std::string> replacing = args;
        replacing.push_back("--replace");
        run = RunInProcess(replacing);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.err, "");
        const PaneSlots after = ReadPane(dest);
        // The count stays at 2 and the newer save stands in the first slot: it was put in place,
        // not appended with the old one removed.
        EXPECT_EQ(CountSlots(after), 2);
        EXPECT_EQ(after[0], newer);
        EXPECT_NE(run.out.find("in place of line 1"), std::string::npos) << run.out;
    }
}

TEST_F(CliTest, ReadingMoreThan40BlocksWarnsAsTheWindowDoes)
{
    // The file is put together by hand, the magic and then 41 blocks, because a pane is what
    // ImageOf builds from and the warning needs one block more than the 40 shown.
    std::vector<std::uint8_t> bytes(kMagic.begin(), kMagic.end());
    for (int i = 0; i < 41; ++i)
    {
        const std::vector<std::uint8_t> b = BlockBytes(Block(60, 0, "X" + std::to_string(i)));
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    const std::string image = File("big.sav", bytes);
    // Titles count from X0, so X39 is the fortieth entry, the last one within the limit. It must
    // still be found while the warning is given.
    const CliRun run = RunInProcess({"show", image, "X39"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "tarnwick-cli: " + MoreThan40Message(image) + "\n");
    EXPECT_EQ(Lines(run.out).front(), "Title: X39");
}

// What the reader could not show is said, as the window's Load says it, and
// carried in the JSON listing.
TEST_F(CliTest, ListJsonCarriesWhatTheReadCouldNotShow)
{
    // The magic takes 4 bytes and "A" 60, so "Stub" starts at 64. Its size of 48 is a header
    // without a body, which ends the chain at 4 + 60 + 48 = 112. The block copied to that offset
    // is there but not reached.
    std::vector<std::uint8_t> stub = ImageOf({Block(60, 0, "A"), Block(48, 0, "Stub")});
    const std::vector<std::uint8_t> after = BlockBytes(Block(60, 1, "Behind"));
    std::copy(after.begin(), after.end(), stub.begin() + 4 + 60 + 48);
    std::vector<std::uint8_t> cut = ImageOf({Block(60, 0, "A"), Block(100, 0, "Cut")});
    // The header of "Cut" fills offsets 64 to 111. Keeping 10 bytes more leaves 10 of its 100 - 48
    // = 52 body bytes.
    cut.resize(4 + 60 + 48 + 10);

    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* fact;
        // A braced list of pairs that each begin with a string becomes a JSON object, so the rows
        // below can spell out the expected fact directly.
        nlohmann::ordered_json value;
        std::string said; // after the file's name
    } cases[] = {
        {"stub.sav",
         stub,
         "after_chain_end",
         {{"offset", 112}, {"blocks", 1}},
         ": the block after it, from offset 112, was not loaded."},
        {"cut.sav",
         cut,
         "body_cut_short",
         {{"line", 2}, {"offset", 64}, {"body_bytes_there", 10}},
         " ends inside the body of entry 2, \"Cut\", at offset 64: only 10 of its 52 body bytes "
         "are there, and the rest was loaded as zeros."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string image = File(c.name, c.bytes);
        const CliRun run = RunInProcess({"list", "--json", image});
        EXPECT_EQ(run.code, 0);
        // The two messages place the file's name differently: the chain's end is told from the
        // entry, the short body from the file. The std::string makes this a comparison of text and
        // not of pointers.
        const std::string named = c.fact == std::string("after_chain_end")
                                      ? "Entry 2, \"Stub\", ends the chain of " + Quoted(image)
                                      : Quoted(image);
        EXPECT_EQ(run.err, "tarnwick-cli: " + named + c.said + "\n");
        const nlohmann::ordered_json facts = nlohmann::ordered_json::parse(run.out)["not_loaded"];
        EXPECT_EQ(facts[c.fact], c.value);
        // Neither file has more than 40 blocks, and the listing says so with a null under this
        // key. facts is const, so reading it relies on the key being present.
        EXPECT_EQ(facts["more_than_40_from"], nullptr);
    }
}

// What a save would not write, and a file that is no save image, are said
// on reading and carried in the JSON listing.
TEST_F(CliTest, ListJsonCarriesWhatASaveWouldNotWriteAndWhetherTheMagicIsThere)
{
    std::vector<std::uint8_t> longer = ImageOf({Block(60, 0, "A")});
    // resize fills just the added bytes, so the 5000 bytes of 0x11 begin at kImageSize, the offset
    // 65536 expected below.
    longer.resize(kImageSize + 5000, 0x11);
    std::vector<std::uint8_t> filler = ImageOf({Block(60, 0, "A")});
    // The chain ends at 4 + 60 = 64, so offset 40000 lies far behind it, among zeros. One changed
    // byte also checks the singular "1 byte" in the message.
    filler[40000] = 0x22;
    const std::vector<std::uint8_t> text{'n', 'o', 't', 'e', 's', '\n'};

    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool magic;
        const char* fact; // nullptr: none
        nlohmann::ordered_json value;
        std::string said; // after the file's name
    } cases[] = {
        {"long.sav",
         longer,
         true,
         "past_image_end",
         {{"offset", 65536}, {"bytes", 5000}},
         " goes on for 5000 bytes past offset 65536, where an image ends: a save does not keep "
         "them."},
        {"filler.sav",
         filler,
         true,
         "not_zero_after_chain_end",
         {{"offset", 40000}, {"bytes", 1}},
         " holds 1 byte that is not zero after the end of its chain, at offset 40000: a save "
         "writes zeros there."},
        {"text.sav", text, false, nullptr, nullptr,
         " does not begin as a Marlix save image; the entries shown are what could be read from "
         "it."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string image = File(c.name, c.bytes);
        const CliRun run = RunInProcess({"list", "--json", image});
        // A file that is no image is listed, but is no answer.
        EXPECT_EQ(run.code, c.magic ? 0 : 1);
        // The whole of standard error is compared, so each file must give its own note and no
        // second one.
        EXPECT_EQ(run.err, "tarnwick-cli: " + Quoted(image) + c.said + "\n");
        const nlohmann::ordered_json listing = nlohmann::ordered_json::parse(run.out);
        EXPECT_EQ(listing["magic"], c.magic);
        // text.sav has no fact to look up; for it the magic, the exit code and the message are
        // what is checked.
        if (c.fact != nullptr)
        {
            EXPECT_EQ(listing["not_loaded"][c.fact], c.value);
        }
    }
    // The counterpart to the rows above: an image as BuildImage writes it gives no note at all.
    const CliRun clean = RunInProcess({"list", "--json", Image("clean.sav", {Block(60, 0, "A")})});
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(nlohmann::ordered_json::parse(clean.out)["magic"], true);
}

} // namespace
} // namespace tarnwick::test::cli
