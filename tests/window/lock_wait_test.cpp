// A write that finds its folder locked by another program: the window goes
// on answering while a box says so, the write goes on once the lock is free,
// and Cancel gives up without the lock.
#include "window/lock_wait.h"

#include "io/refusals.h"
#include "io/write_lock.h"
#include "support/platform.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tarnwick
{
namespace
{

#ifndef _WIN32
// The folder's lock, as another program holds it.
class HeldFolder
{
  public:
    explicit HeldFolder(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        ::flock(fd_, LOCK_EX);
    }
    ~HeldFolder() { Release(); }
    void Release()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};
#endif

class LockWaitTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (test::kWindows)
            GTEST_SKIP() << "the held lock is the POSIX folder lock";
    }
    test::TempDir dir;
    std::string image = dir.file("game.sav");
    LockWaitingFileSystem fs{RealFileSystem()};
};

#ifndef _WIN32
TEST_F(LockWaitTest, AFreeLockIsTakenWithoutABox)
{
    bool boxShown = false;
    fs.shown = [&](QDialog&) { boxShown = true; };
    WriteLock lock;
    ReplaceTarget target;
    EXPECT_EQ(fs.Lock(image, lock, target), 0);
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(boxShown);
}

TEST_F(LockWaitTest, TheWindowGoesOnWhileItWaitsAndTheWriteGoesOnOnceFree)
{
    HeldFolder other(dir.file(""));
    bool boxShown = false;
    int ticks = 0; // the event loop's own timer, run while the lock is waited for
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    fs.shown = [&](QDialog& box)
    {
        boxShown = box.isVisible();
        QTimer::singleShot(300, &box, [&] { other.Release(); });
    };
    WriteLock lock;
    ReplaceTarget target;
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(fs.Lock(image, lock, target), 0);
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(boxShown);
    EXPECT_GE(took.elapsed(), 250);
    EXPECT_GT(ticks, 10) << "the window stood still while it waited";
    EXPECT_EQ(target.path, image);
}

TEST_F(LockWaitTest, CancelGivesUpWithoutTheLock)
{
    HeldFolder other(dir.file(""));
    fs.shown = [](QDialog& box) { QTimer::singleShot(50, &box, [&box] { box.reject(); }); };
    WriteLock lock;
    ReplaceTarget target;
    EXPECT_EQ(fs.Lock(image, lock, target), kLockWaitCancelled);
    EXPECT_FALSE(lock.held());
}
#endif

} // namespace
} // namespace tarnwick
