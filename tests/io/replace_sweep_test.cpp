// The sweep after a save reads the image's folder only when a writer may
// have left a file of ours there: a folder of thousands of files is not read
// after every save, and what another writer, or this one, left under a
// temporary name is still kept or removed by the next sweep.
#include "io/replace.h"

#include "io/temp_names.h"
#include "support/platform.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes kFirst(64, 1);
const Bytes kSecond(64, 2);
const Bytes kThird(64, 3);

// The real file system, counting how often a folder is read.
class CountingFileSystem : public ForwardingFileSystem
{
  public:
    CountingFileSystem() : ForwardingFileSystem(RealFileSystem()) {}
    int ListFolder(const std::string& dir, std::vector<std::string>& names) override
    {
        ++listed;
        return ForwardingFileSystem::ListFolder(dir, names);
    }
    int listed = 0;
};

struct Keeper : StaleTempKeeper
{
    bool Keep(const OnDisk& stale) override
    {
        kept.push_back(stale.bytes);
        return true;
    }
    std::vector<Bytes> kept;
};

// A replace that leaves the file it took out under its swap name, as one
// does when an emulator's write landed in it after the swap.
struct LeavesTakenOut : ReplaceHook
{
    FileResult BeforeRename() override { return {}; }
    bool Placed() override { return false; }
};

ReplaceTarget TargetOf(const std::string& path)
{
    ReplaceTarget target;
    EXPECT_EQ(RealFileSystem().Inspect(path, target), 0);
    return target;
}

// The image replaced by bytes, by a writer that took it for what it holds.
FileResult Replace(const std::string& image, const Bytes& bytes, FileSystem& fs,
                   ReplaceHook* hook = nullptr)
{
    return ReplaceFile(image, bytes, ReadOnDisk(image, fs), fs, hook);
}

// What a writer other than the sweeping one left, run on a thread of its own
// that never sweeps, as a writer killed before its sweep.
enum class Left
{
    OthersNewFile,    // a new file of another writer's under a temporary name
    OthersTakenOut,   // the file another writer's replace took out
    OwnTakenOut,      // the file this writer's own replace took out
    NoteFromElsewhere // a stale file, and the folder's note copied from another folder
};

struct LeftCase
{
    const char* name;
    Left left;
    bool kept; // handed to the keeper, rather than removed as a copy of nothing
};

const LeftCase kLeftCases[] = {
    {"OthersNewFile", Left::OthersNewFile, false},
    {"OthersTakenOut", Left::OthersTakenOut, true},
    {"OwnTakenOut", Left::OwnTakenOut, true},
    {"NoteFromElsewhere", Left::NoteFromElsewhere, true},
};

class SweepAfterASweptFolder : public testing::TestWithParam<LeftCase>
{
  protected:
    void SetUp() override
    {
        if (test::kWindows)
            GTEST_SKIP() << "Windows folders keep no notes: every sweep reads the folder";
        test::WriteAll(image, kFirst);
        // Two saves with their sweeps: the first reads the folder, the
        // second need not.
        Keeper keeper;
        for (const Bytes* bytes : {&kSecond, &kFirst})
        {
            ASSERT_TRUE(Replace(image, *bytes, counting).ok());
            SweepStaleTemps(counting, TargetOf(image), &keeper);
        }
        std::string note;
        notes = RealFileSystem().ReadFolderNote(dir.path().string(), note) != ENOTSUP;
        if (notes)
        {
            EXPECT_EQ(counting.listed, 1) << "a folder swept clean was read again";
        }
        EXPECT_TRUE(keeper.kept.empty());
    }

    // Leaves in the folder what the case's writer would.
    void Leave(Left left)
    {
        const auto onItsOwnThread = [](auto work) { std::thread(work).join(); };
        switch (left)
        {
        case Left::OthersNewFile:
            onItsOwnThread(
                [&]
                {
                    std::string name;
                    EXPECT_EQ(LinkUnderTempName(RealFileSystem(), dir.file("made"),
                                                dir.path().string(), "game.sav", name),
                              0);
                });
            break;
        case Left::OthersTakenOut:
            onItsOwnThread(
                [&]
                {
                    LeavesTakenOut hook;
                    EXPECT_TRUE(Replace(image, kThird, RealFileSystem(), &hook).ok());
                });
            break;
        case Left::OwnTakenOut:
        {
            LeavesTakenOut hook;
            ASSERT_TRUE(Replace(image, kThird, counting, &hook).ok());
            break;
        }
        case Left::NoteFromElsewhere:
        {
#ifndef _WIN32
            // The folder's note, as a copy that keeps attributes would put
            // it on a folder that holds a stale file already.
            test::TempDir other;
            ASSERT_TRUE(Replace(other.file("game.sav"), kFirst, counting).ok());
            Keeper keeper;
            SweepStaleTemps(counting, TargetOf(other.file("game.sav")), &keeper);
            const std::string name = "user.tarnwick." + std::to_string(::geteuid());
            char note[256];
            const ssize_t size = ::getxattr(other.path().c_str(), name.c_str(), note, sizeof note);
            if (size < 0)
                GTEST_SKIP() << "this file system keeps no notes on folders";
            test::WriteAll(dir.file(SwapFileName("game.sav", "stale000")), kSecond);
            ASSERT_EQ(::setxattr(dir.path().c_str(), name.c_str(), note,
                                 static_cast<std::size_t>(size), 0),
                      0);
#endif
            break;
        }
        }
    }

    test::TempDir dir;
    std::string image = dir.file("game.sav");
    CountingFileSystem counting;
    bool notes = false;
};

TEST_P(SweepAfterASweptFolder, StillFindsWhatAWriterLeft)
{
    const LeftCase& c = GetParam();
    test::WriteAll(dir.file("made"), kSecond);
    Leave(c.left);
    if (IsSkipped() || HasFatalFailure())
        return;
    fs::remove(dir.file("made"));
    ASSERT_GT(dir.entries().size(), 1u) << "the case left nothing";

    Keeper keeper;
    SweepStaleTemps(counting, TargetOf(image), &keeper);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"game.sav"});
    EXPECT_EQ(keeper.kept.size(), c.kept ? 1u : 0u);

    // Clean again: the next save reads nothing.
    const int listed = counting.listed;
    ASSERT_TRUE(Replace(image, kFirst, counting).ok());
    SweepStaleTemps(counting, TargetOf(image), &keeper);
    if (notes)
    {
        EXPECT_EQ(counting.listed, listed);
    }
}

INSTANTIATE_TEST_SUITE_P(Sweep, SweepAfterASweptFolder, testing::ValuesIn(kLeftCases),
                         test::CaseName());

// A file a replace took out that another program still has open may be
// written into again: the sweep keeps what it holds but leaves it under its
// name, so that what that program writes next is kept by a later sweep.
TEST(SweepOfAFileHeldOpen, KeepsItAndLeavesItUntilTheOtherProgramLetsGo)
{
    if (test::kWindows)
        GTEST_SKIP() << "Windows replaces no file that another program has open";
#ifndef _WIN32
    test::TempDir dir;
    const std::string image = dir.file("game.sav");
    test::WriteAll(image, kFirst);
    const int emulator = ::open(image.c_str(), O_RDWR);
    ASSERT_GE(emulator, 0);
    LeavesTakenOut hook;
    ASSERT_TRUE(Replace(image, kSecond, RealFileSystem(), &hook).ok());
    std::string swap;
    for (const std::string& name : dir.entries())
        swap = IsSwapFileName(name) ? dir.file(name) : swap;
    ASSERT_FALSE(swap.empty()) << "the replace left nothing to sweep";

    Keeper keeper;
    SweepStaleTemps(RealFileSystem(), TargetOf(image), &keeper);
    EXPECT_EQ(keeper.kept, std::vector<Bytes>{kFirst});
    EXPECT_TRUE(fs::exists(swap)) << "removed while another program had it open";

    ASSERT_EQ(::pwrite(emulator, kThird.data(), kThird.size(), 0),
              static_cast<ssize_t>(kThird.size()));
    ::close(emulator);
    SweepStaleTemps(RealFileSystem(), TargetOf(image), &keeper);
    EXPECT_EQ(keeper.kept, (std::vector<Bytes>{kFirst, kThird}));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"game.sav"});
#endif
}

} // namespace
} // namespace tarnwick
