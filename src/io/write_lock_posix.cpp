#include "io/write_lock.h"

#include "io/file_system.h"
#include "io/refusals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnwick
{
namespace
{

// The locks this thread holds. A second lock of the same file or folder in
// one thread shares the first (a copy of its descriptor keeps the lock), so
// a save that writes a second missing file in the same folder does not wait
// for itself. Other threads and processes wait as they should.
struct Held
{
    int fd;
    dev_t device;
    ino_t inode;
};
thread_local std::vector<Held> tHeld;

int HeldCopy(const struct stat& st)
{
    for (const Held& held : tHeld)
    {
        if (held.device == st.st_dev && held.inode == st.st_ino)
            return ::fcntl(held.fd, F_DUPFD_CLOEXEC, 0);
    }
    return -1;
}

// A path that keeps leading elsewhere while we wait is given up on rather
// than chased for ever.
constexpr int kLockTries = 1000;

// The folder that holds the file: a rename of a new file over the file, by
// us or by a program that takes no lock, leaves it as it is, so writers of
// one file keep waiting for each other across it. A folder we may write but
// not read is refused (kFolderNotReadable): a lock on the file itself would
// not keep writers apart across a rename, and what a writer killed there
// left under a temporary name could never be found to keep.
int OpenToLock(const ReplaceTarget& target)
{
    const int fd = ::open(target.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && ::access(target.dir.c_str(), W_OK | X_OK) == 0)
        return -kFolderNotReadable;
    return fd < 0 ? -errno : fd;
}

// Until the lock is ours, or for as long as wait allows: kLockHeld then.
// held names what is locked, for the word after a second.
int WaitForLock(int fd, const LockWait& wait, const std::string& held)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    bool told = false;
    auto pause = std::chrono::milliseconds(1);
    for (;;)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return errno;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (wait.limitMs >= 0 && waited.count() >= wait.limitMs)
            return kLockHeld;
        if (!told && waited >= std::chrono::seconds(1))
        {
            told = true;
            if (wait.waiting)
                wait.waiting(held);
        }
        // Short at first, since another writer's save takes milliseconds.
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

} // namespace

void WriteLock::Release()
{
    if (fd_ < 0)
        return;
    std::erase_if(tHeld, [this](const Held& held) { return held.fd == fd_; });
    ::close(static_cast<int>(fd_));
    fd_ = -1;
}

int LockForWrite(const std::string& path, WriteLock& lock, FileSystem& fs, ReplaceTarget* found,
                 const LockWait& wait)
{
    lock.Release();
    for (int attempt = 0; attempt < kLockTries; ++attempt)
    {
        ReplaceTarget target;
        if (int error = fs.Inspect(path, target))
            return error;
        const int fd = OpenToLock(target);
        if (fd == -ENOENT && target.exists)
            continue; // gone between the look and the open
        if (fd < 0)
            return -fd;
        struct stat st
        {
        };
        if (::fstat(fd, &st) != 0)
        {
            ::close(fd);
            continue;
        }
        int held = HeldCopy(st);
        if (held < 0)
        {
            if (int error = WaitForLock(fd, wait, S_ISDIR(st.st_mode) ? target.dir : target.path))
            {
                ::close(fd);
                return error;
            }
            held = fd;
        }
        else
            ::close(fd);
        // What the path leads to is looked at once more under the lock, and
        // handed to the writer: a link changed while we waited may lead to
        // another folder, whose lock is the one to hold.
        ReplaceTarget now;
        const int error = fs.Inspect(path, now);
        if (error == 0 && now.dir == target.dir && (S_ISDIR(st.st_mode) || now.path == target.path))
        {
            lock.fd_ = held;
            tHeld.push_back({held, st.st_dev, st.st_ino});
            if (found != nullptr)
                *found = std::move(now);
            return 0;
        }
        ::close(held);
        if (error != 0)
            return error;
    }
    return EAGAIN;
}

} // namespace tarnwick
