// The commands in-process, where a test can make the file system fail.
#include "cli/cli_fixture.h"

#include "display/messages.h"
#include "image/save_image.h"
#include "support/failing_file_system.h"
#include "support/table_cases.h"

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
    fs.onlyIn = dir.file(""); // the backups are made
    const auto before = Snapshot();

    for (const auto& [args, target] : {
             std::pair{std::vector<std::string>{"copy", source, "1", "--to", dest}, dest},
             std::pair{std::vector<std::string>{"delete", dest, "1"}, dest},
             std::pair{std::vector<std::string>{"export", source, "1", blk}, blk},
         })
    {
        SCOPED_TRACE(args.front());
        const CliRun run = RunInProcess(args, fs);
        EXPECT_EQ(run.code, 3);
        EXPECT_EQ(run.out, "");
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

TEST_F(CliTest, ReadingMoreThan40BlocksWarnsAsTheWindowDoes)
{
    std::vector<std::uint8_t> bytes(kMagic.begin(), kMagic.end());
    for (int i = 0; i < 41; ++i)
    {
        const std::vector<std::uint8_t> b = BlockBytes(Block(60, 0, "X" + std::to_string(i)));
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    const std::string image = File("big.sav", bytes);
    const CliRun run = RunInProcess({"show", image, "X39"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "tarnwick-cli: " + MoreThan40Message(image) + "\n");
    EXPECT_EQ(Lines(run.out).front(), "Title: X39");
}

} // namespace
} // namespace tarnwick::test::cli
