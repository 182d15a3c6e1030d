#include "io/write_lock.h"

#include "io/file_system.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// A path that keeps being replaced while we wait is given up on rather than
// chased for ever.
constexpr int kLockTries = 1000;

int OpenToLock(const ReplaceTarget& target, bool& onFolder)
{
    onFolder = !target.exists;
    if (target.exists)
    {
        int fd = ::open(target.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || errno != EACCES)
            return fd < 0 ? -errno : fd;
        // A file we may neither read nor write: its folder stands in for it.
        onFolder = true;
    }
    const int fd = ::open(target.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
}

int WaitForLock(int fd)
{
    while (::flock(fd, LOCK_EX) != 0)
    {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Whether the path still leads where it led when we locked: the same file,
// or still no file in the folder we locked.
bool StillNames(const std::string& path, int fd, const ReplaceTarget& locked, bool onFolder)
{
    ReplaceTarget now;
    if (RealFileSystem().Inspect(path, now) != 0 || now.path != locked.path)
        return false;
    if (onFolder)
        return now.exists == locked.exists;
    struct stat held
    {
    };
    struct stat named
    {
    };
    return now.exists && ::fstat(fd, &held) == 0 && ::stat(now.path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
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

int LockForWrite(const std::string& path, WriteLock& lock)
{
    lock.Release();
    for (int attempt = 0; attempt < kLockTries; ++attempt)
    {
        ReplaceTarget target;
        if (int error = RealFileSystem().Inspect(path, target))
            return error;
        bool onFolder = false;
        const int fd = OpenToLock(target, onFolder);
        if (fd == -ENOENT && !onFolder)
            continue; // gone between the look and the open
        if (fd < 0)
            return -fd;
        struct stat st
        {
        };
        if (::fstat(fd, &st) != 0 || (!onFolder && !S_ISREG(st.st_mode)))
        {
            ::close(fd);
            continue; // something else came in under the name
        }
        const int copy = HeldCopy(st);
        if (copy >= 0)
        {
            ::close(fd);
            lock.fd_ = copy;
            tHeld.push_back({copy, st.st_dev, st.st_ino});
            return 0;
        }
        if (int error = WaitForLock(fd))
        {
            ::close(fd);
            return error;
        }
        // A writer before us may have renamed a new file over the one we
        // waited for; then that new file is the one to lock.
        if (StillNames(path, fd, target, onFolder))
        {
            lock.fd_ = fd;
            tHeld.push_back({fd, st.st_dev, st.st_ino});
            return 0;
        }
        ::close(fd);
    }
    return EAGAIN;
}

} // namespace tarnwick
