// The seam on Linux: new files made without a name (O_TMPFILE), and a rename
// that may not replace or that swaps two names (renameat2).
#include "io/file_system_posix.h"

#include "io/temp_names.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <stdio.h>
#include <thread>
#include <unistd.h>

namespace tarnwick
{
namespace
{

// How long, in milliseconds, a replaced file may stay open in another
// program before it is looked at all the same: a save takes far less.
constexpr int kCloseWaitTries = 200;

// A file opened with O_TMPFILE: it has no name, so a crash before Link
// leaves nothing, and the kernel frees it.
class UnnamedFile : public detail::PosixFile
{
  public:
    UnnamedFile(int fd, detail::TempTags& tags) : PosixFile(fd), tags_(tags) {}

    int Link(const std::string& dir, std::string_view stem, std::string& path) override
    {
        // Through /proc, since linking the descriptor itself needs a
        // capability a user does not have.
        const std::string self = "/proc/self/fd/" + std::to_string(fd());
        for (int attempt = 0; attempt < detail::kTempNameTries; ++attempt)
        {
            const std::string name = detail::InFolder(dir, TempFileName(stem, tags_.Next()));
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            {
                path = name;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

  private:
    detail::TempTags& tags_;
};

class LinuxFileSystem : public detail::PosixFileSystem
{
  public:
    explicit LinuxFileSystem(bool unnamed, detail::Lacking lacking = {})
        : unnamed_(unnamed && lacking.linkRefusal == 0), lacking_(lacking)
    {
    }

    int CreateTemp(const std::string& dir, std::string_view stem, std::uint32_t mode,
                   std::string& path, std::unique_ptr<WritableFile>& file) override
    {
        if (unnamed_ && UnnamedFilesLinkable())
        {
            const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                                  static_cast<mode_t>(mode & 0777));
            if (fd >= 0)
            {
                path.clear();
                file = std::make_unique<UnnamedFile>(fd, tags_);
                return 0;
            }
            // Any other failure would hit the named file as well.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return errno;
        }
        return PosixFileSystem::CreateTemp(dir, stem, mode, path, file);
    }

    int RenameNew(const std::string& from, const std::string& to) override
    {
        if (lacking_.exchange)
        {
            if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
                return 0;
            if (errno != EINVAL && errno != ENOSYS)
                return errno;
        }
        // A file system without that flag.
        return PosixFileSystem::RenameNew(from, to);
    }

    int Exchange(const std::string& a, const std::string& b) override
    {
        if (!lacking_.exchange)
            return ENOSYS;
        if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
            return 0;
        // A file system without the flag.
        return errno == EINVAL ? ENOSYS : errno;
    }

    void WaitUntilClosed(const std::string& path) override
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        WaitForOthers(fd);
        ::close(fd);
    }

    bool OpenElsewhere(const std::string& path) override
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        bool open = false;
        if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0)
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
        else
            open = errno == EAGAIN; // any other answer: leases are not had here
        ::close(fd);
        return open;
    }

    // A write lease is granted only while no one else has the file open.
    void WaitForOthers(int fd) override
    {
        for (int tries = 0; tries < kCloseWaitTries; ++tries)
        {
            if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0)
            {
                ::fcntl(fd, F_SETLEASE, F_UNLCK);
                return;
            }
            // Any other answer: leases are not had here.
            if (errno != EAGAIN)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

  protected:
    int LinkCall(const std::string& from, const std::string& to) override
    {
        if (lacking_.linkRefusal != 0)
            return lacking_.linkRefusal;
        return PosixFileSystem::LinkCall(from, to);
    }

  private:
    // Asked when the first new file is made, so a command that only reads
    // never asks.
    static bool UnnamedFilesLinkable()
    {
        static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
        return linkable;
    }

    bool unnamed_;
    detail::Lacking lacking_;
};

} // namespace

std::unique_ptr<FileSystem> detail::FileSystemLacking(Lacking lacking)
{
    return std::make_unique<LinuxFileSystem>(true, lacking);
}

FileSystem& RealFileSystem()
{
    static LinuxFileSystem fs(true);
    return fs;
}

FileSystem& NamedTempFileSystem()
{
    static LinuxFileSystem fs(false);
    return fs;
}

} // namespace tarnwick
