#include "io/write_lock.h"

#include "io/refusals.h"

#include "support/platform.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Another writer in a thread of its own, so it waits as another process would.
class Waiter
{
  public:
    // The whole life of the lock, from request to release, stays on the new thread. The error is
    // stored before got_ is set, so whoever sees got_ true also sees the final error. got_ means
    // that the call came back, even with an error.
    explicit Waiter(const std::string& path)
        : thread_(
              [this, path]
              {
                  error_ = LockForWrite(path, lock_);
                  got_ = true;
                  while (!release_)
                      std::this_thread::sleep_for(1ms);
                  lock_.Release();
              })
    {
    }
    ~Waiter()
    {
        // The flag must be set before the join, or the thread would never leave its loop. The join
        // also waits for LockForWrite to return, so a lock that blocks this Waiter has to be
        // released before the Waiter is destroyed.
        release_ = true;
        thread_.join();
    }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // Whether it got the lock within a while.
    bool Got(std::chrono::milliseconds wait = 150ms) const
    {
        // Returns as soon as the lock is there. That makes a limit of 5000ms cheap where success
        // is expected, while a check that the Waiter still waits costs the full 150ms.
        for (auto end = std::chrono::steady_clock::now() + wait;
             !got_ && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(1ms);
        return got_;
    }
    int error() const { return error_; }
    // Only asks for the release: the thread notices within about a millisecond, so a caller that
    // needs the lock to be free must wait for it.
    void Release() { release_ = true; }

  private:
    WriteLock lock_;
    std::atomic<bool> got_{false};
    std::atomic<bool> release_{false};
    std::atomic<int> error_{0};
    // Must stay the last member: members are set up in order of declaration, and the thread uses
    // the lock and the flags as soon as it starts.
    std::thread thread_;
};

struct TargetCase
{
    const char* name;
    bool exists; // a file is there; otherwise no file yet
    bool throughLink;
};

const TargetCase kTargets[] = {
    {"ExistingFile", true, false},
    {"NoFileYet", false, false},
    {"LinkToAFile", true, true},
    {"LinkToNoFileYet", false, true},
};

class LockTarget : public testing::TestWithParam<TargetCase>
{
};

TEST_P(LockTarget, SecondWriterWaitsAndNothingIsLeftBehind)
{
    if (GetParam().throughLink && test::kWindows)
        GTEST_SKIP() << test::kNoSymlinks;
    test::TempDir dir;
    const std::string file = dir.file("game.sav");
    if (GetParam().exists)
        test::WriteText(file, "image");
    std::string path = file;
    if (GetParam().throughLink)
    {
        path = dir.file("link.sav");
        fs::create_symlink("game.sav", path);
    }
    const std::vector<std::string> before = dir.entries();
    {
        WriteLock first;
        ASSERT_EQ(LockForWrite(path, first), 0);
        EXPECT_TRUE(first.held());
        // Asks by the file's own path even when the first lock was taken through the link, so both
        // names must lead to one lock.
        Waiter second(file);
        EXPECT_FALSE(second.Got()) << "the link and its file share one lock";
        first.Release();
        EXPECT_TRUE(second.Got(5000ms));
        EXPECT_EQ(second.error(), 0);
    }
    EXPECT_EQ(dir.entries(), before) << "no lock file, no file made";
}

INSTANTIATE_TEST_SUITE_P(Targets, LockTarget, testing::ValuesIn(kTargets), test::CaseName());

// The second writer starts waiting while the name still leads to the old file. When it gets
// through, its lock must cover the file now under the name, which the third writer then proves by
// having to wait.
TEST(WriteLock, AWriterThatWaitedThroughARenameLocksTheNewFile)
{
    test::TempDir dir;
    const std::string path = dir.file("game.sav");
    test::WriteText(path, "old");
    WriteLock first;
    ASSERT_EQ(LockForWrite(path, first), 0);
    Waiter second(path);
    ASSERT_FALSE(second.Got());
    // The first writer's replace puts a new file under the name.
    test::WriteText(dir.file("new"), "new");
    fs::rename(dir.file("new"), path);
    first.Release();
    ASSERT_TRUE(second.Got(5000ms));

    // Had the second kept its lock of the old file, a third would not wait.
    Waiter third(path);
    EXPECT_FALSE(third.Got());
    second.Release();
    EXPECT_TRUE(third.Got(5000ms));
}

TEST(WriteLock, AFileThatAppearsWhileTheFolderIsLockedIsStillLocked)
{
    test::TempDir dir;
    const std::string path = dir.file("game.sav");
    WriteLock first;
    ASSERT_EQ(LockForWrite(path, first), 0);
    Waiter second(path);
    ASSERT_FALSE(second.Got());
    // The file is made while the second writer already waits for a name that had none. It must end
    // up with a lock that a newcomer, who finds the file in place, also runs into.
    test::WriteText(path, "made by the first writer");
    first.Release();
    ASSERT_TRUE(second.Got(5000ms));
    Waiter third(path);
    EXPECT_FALSE(third.Got());
    second.Release();
    EXPECT_TRUE(third.Got(5000ms));
}

// A program that takes no lock renames a new file over the image while one
// writer holds it: a second writer still waits, since the lock is not on the
// file that the rename replaced.
TEST(WriteLock, ARenameByAnotherProgramLetsNoSecondWriterIn)
{
    test::TempDir dir;
    const std::string path = dir.file("game.sav");
    test::WriteText(path, "old");
    WriteLock first;
    ASSERT_EQ(LockForWrite(path, first), 0);
    test::WriteText(dir.file("emulator.tmp"), "the emulator's save");
    fs::rename(dir.file("emulator.tmp"), path);
    Waiter second(path);
    EXPECT_FALSE(second.Got()) << "two writers of one image at once";
    first.Release();
    EXPECT_TRUE(second.Got(5000ms));
}

// Neither file exists, so both locks fall on their common folder. If the second call did not share
// what the thread already holds, it would wait for a lock that only this same thread can release,
// and never return.
TEST(WriteLock, OneThreadLockingTwiceDoesNotWaitForItself)
{
    test::TempDir dir;
    WriteLock image;
    WriteLock settings;
    ASSERT_EQ(LockForWrite(dir.file("game.sav"), image), 0);
    ASSERT_EQ(LockForWrite(dir.file("MRLXTOOL.ini"), settings), 0);
    image.Release();
    Waiter other(dir.file("third.sav"));
    if (test::kWindows)
    {
        // Each name has a lock of its own there, not its folder's.
        EXPECT_TRUE(other.Got());
        return;
    }
    // The share outlives the first lock.
    EXPECT_FALSE(other.Got());
    settings.Release();
    EXPECT_TRUE(other.Got(5000ms));
}

struct RefusedCase
{
    const char* name;
    // Serves twice: it is the expected result, and it selects what the test puts at the path.
    int error;
};

const RefusedCase kRefused[] = {
    {"Folder", EISDIR},
    {"Pipe", EINVAL},
    {"NoFolder", ENOENT},
};

class LockRefused : public testing::TestWithParam<RefusedCase>
{
};

// The calls run on the test's own thread, so a refusal that waited instead would hang the test.
TEST_P(LockRefused, SaysWhyWithoutWaitingOrMakingAnything)
{
    if (GetParam().error == EINVAL && test::kWindows)
        GTEST_SKIP() << test::kNoFifos;
    test::TempDir dir;
    std::string path = dir.file("target");
    if (GetParam().error == EISDIR)
        fs::create_directory(path);
    else if (GetParam().error == EINVAL)
        ASSERT_EQ(test::MakeFifo(path), 0);
    else
        path = dir.file("missing/game.sav");
    const std::vector<std::string> before = dir.entries();
    WriteLock lock;
    EXPECT_EQ(LockForWrite(path, lock), GetParam().error);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(dir.entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, LockRefused, testing::ValuesIn(kRefused), test::CaseName());

#ifndef _WIN32
// A folder the user may write in but not read: a lock on the file would not
// keep writers apart across a rename, so the write is refused, saying why.
TEST(WriteLock, AFolderThatCannotBeReadIsRefused)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    test::TempDir dir;
    const std::string folder = dir.file("dropbox");
    fs::create_directory(folder);
    test::WriteText(folder + "/game.sav", "one");
    fs::permissions(folder, fs::perms(0300));
    WriteLock lock;
    EXPECT_EQ(LockForWrite(folder + "/game.sav", lock), kFolderNotReadable);
    EXPECT_FALSE(lock.held());
    fs::permissions(folder, fs::perms(0700));
}
#endif

} // namespace
} // namespace tarnwick
