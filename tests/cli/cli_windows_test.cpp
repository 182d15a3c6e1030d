// What a Windows user meets that a Linux user does not: names that ignore
// case, and images that another program holds open.
#include "cli/cli_fixture.h"

#include "io/paths.h"
#include "support/platform.h"
#include "support/table_cases.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <fstream>
#endif

namespace tarnwick::test::cli
{
namespace
{

using tarnwick::test::PrintTo;

const SlotRecord kA = Block(60, 0, "A");
const SlotRecord kB = Block(70, 1, "B");

// Every test starts with src.sav in its folder, holding one entry to copy from. HeldImage's final
// check of the folder counts on that file lying beside its own d.sav.
class WindowsUserTest : public ProgramTest
{
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Image("src.sav", {Block(80, 0, "SRC")});
    }

    // The backup lines "backups" prints for an image.
    std::size_t Listed(const std::string& name) const
    {
        const CliRun run = Run({"backups", "@" + name});
        EXPECT_EQ(run.code, 0) << run.err;
        std::size_t n = 0;
        // A line counts when it begins with a digit from 1 to 9, so a line numbered 12 counts
        // once, while blank lines and lines of words are passed over.
        for (const std::string& line : Lines(run.out))
            n += !line.empty() && line[0] >= '1' && line[0] <= '9';
        return n;
    }
};

TEST_F(WindowsUserTest, BackupsUnderEachSpellingOfANameAreOneHistory)
{
    if (!kWindows)
        GTEST_SKIP() << "Linux file systems tell the case of names apart: three spellings are "
                        "three images there";
    Image("Game.sav", {kA, kB});
    const auto before = ReadAll(Path("Game.sav"));
    ASSERT_EQ(Run({"copy", "@src.sav", "1", "--to", "@Game.sav"}).code, 0);
    ASSERT_EQ(Run({"delete", "@game.sav", "1"}).code, 0);
    // Read between the second and the third write, so it equals what the third write's backup must
    // hold, which is the one a restore without a number takes.
    const auto beforeLast = ReadAll(Path("Game.sav"));
    ASSERT_EQ(Run({"delete", "@GAME.SAV", "1"}).code, 0);

    EXPECT_EQ(Listed("game.sav"), 3u);
    EXPECT_EQ(Listed("Game.sav"), 3u);
    const CliRun restored = Run({"restore", "@gAmE.sav"});
    ASSERT_EQ(restored.code, 0) << restored.err;
    EXPECT_EQ(ReadAll(Path("Game.sav")), beforeLast) << "the newest backup, whatever its spelling";
    EXPECT_EQ(Listed("GAME.sav"), 4u) << "the file the restore replaced is kept too";
    // Numbers run from the newest backup. After the first restore, 1 is the file that restore
    // replaced, 2 and 3 come from the deletes and 4 from the copy, so 4 gives back the image as
    // first made.
    const CliRun oldest = Run({"restore", "@game.SAV", "4"});
    ASSERT_EQ(oldest.code, 0) << oldest.err;
    EXPECT_EQ(ReadAll(Path("Game.sav")), before);
}

// Another program's hold on the image, by the sharing it allows others.
struct HoldCase
{
    const char* name;
    unsigned long sharing; // FILE_SHARE_READ 1, _WRITE 2, _DELETE 4
};

// The values are sums of the flags: 3 is 1 + 2, and 7 is 1 + 2 + 4. On Windows the copy must be
// refused even with 7, where the holder shares everything.
const HoldCase kHolds[] = {
    {"SharingNothing", 0},
    {"SharingReading", 1},
    {"SharingReadingAndWriting", 3},
    {"SharingEverything", 7},
};

// The fixture already has testing::Test as a base, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second one.
class HeldImage : public WindowsUserTest, public testing::WithParamInterface<HoldCase>
{
};

TEST_P(HeldImage, IsNamedInUseAndNothingIsWritten)
{
    const std::string dest = Image("d.sav", {kA});
    const auto before = ReadAll(dest);
#ifdef _WIN32
    const HANDLE held = CreateFileW(std::filesystem::path(PathOf(dest)).c_str(), GENERIC_READ,
                                    GetParam().sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
#else
    std::ifstream held(PathOf(dest), std::ios::binary);
    ASSERT_TRUE(held.is_open());
#endif
    const CliRun run = Run({"copy", "@src.sav", "1", "--to", "@d.sav"});
#ifdef _WIN32
    // Let go before the checks, because a handle that shares nothing would also keep ReadAll from
    // opening the image.
    CloseHandle(held);
#endif
    if (!kWindows)
    {
        EXPECT_EQ(run.code, 0) << "POSIX replaces the name, the reader keeps the old file";
        return;
    }
    EXPECT_EQ(run.code, 3) << run.err;
    EXPECT_NE(run.err.find("is in use by another program, perhaps the emulator; close it there or "
                           "try again"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadAll(dest), before);
    EXPECT_FALSE(std::filesystem::exists(PathOf(BackupFolder())))
        << "no backup, nor a folder for one";
    // The whole folder is compared, so a temporary file left behind by the refused copy would fail
    // here.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"d.sav", "src.sav"}));
}

INSTANTIATE_TEST_SUITE_P(Cli, HeldImage, testing::ValuesIn(kHolds), test::CaseName());

TEST_F(WindowsUserTest, PortableTextBesideTheProgramKeepsItsBackupsBesideIt)
{
    if (!kWindows)
        GTEST_SKIP() << "portable mode is the Windows program's: on Linux the XDG folders serve";
    namespace fs = std::filesystem;
    TempDir stick;
    const fs::path program = stick.path() / "tarnwick-cli.exe";
    // The program is copied into a folder of its own, so that portable.txt can lie beside it
    // without touching the built program that the other tests run.
    fs::copy_file(PathOf(TARNWICK_CLI_PROGRAM), program);
    WriteText(stick.file("portable.txt"), "");
    const std::string dest = Image("d.sav", {kA});
    const auto before = ReadAll(dest);

    const CliRun run = RunCommand({TextOf(program), "copy", Path("src.sav"), "1", "--to", dest});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(BackupFilesIn(stick.file("backups")).size(), 1u);
    EXPECT_FALSE(fs::exists(PathOf(BackupFolder()))) << "nothing in the user's own folders";
    const CliRun listed = RunCommand({TextOf(program), "backups", dest});
    EXPECT_NE(listed.out.find(stick.file("backups")), std::string::npos) << listed.out;
    // The copy made the only backup, so a restore without a number must find that one and give
    // back the image as it was before the copy.
    const CliRun restored = RunCommand({TextOf(program), "restore", dest});
    ASSERT_EQ(restored.code, 0) << restored.err;
    EXPECT_EQ(ReadAll(dest), before);
}

} // namespace
} // namespace tarnwick::test::cli
