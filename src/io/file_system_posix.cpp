// The file contract on POSIX systems: every call this program makes to the
// operating system.
#include "io/file_system.h"

#include "io/file_system_parts.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace tarnwick
{
namespace
{

// Same limit the kernel puts on links followed in one lookup.
constexpr int kMaxLinkHops = 40;

int ReadLink(const std::string& path, std::string& target)
{
    std::vector<char> buffer(256);
    for (;;)
    {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) < buffer.size())
        {
            target.assign(buffer.data(), static_cast<std::size_t>(n));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

FileIdentity IdentityOf(const struct stat& st)
{
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

WriteAccess AccessOf(const std::string& path, const struct stat& st)
{
    // Root may write anything, so its permission bits are the only sign
    // that the owner wants the file left alone.
    if (::geteuid() == 0)
        return (st.st_mode & 0222) != 0 ? WriteAccess::Allowed : WriteAccess::ReadOnly;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES)
        return WriteAccess::Allowed; // anything else the replace itself reports
    return st.st_uid == ::geteuid() ? WriteAccess::ReadOnly : WriteAccess::NotYours;
}

class PosixFile : public WritableFile
{
  public:
    // The file is locked for as long as this writer has it, through a second
    // descriptor that outlives Close, so the sweep of stale temporary files
    // knows it is in use until the rename is done.
    explicit PosixFile(int fd) : fd_(fd)
    {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
            hold_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    }
    ~PosixFile() override
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (hold_ >= 0)
            ::close(hold_);
    }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    int Write(std::span<const std::uint8_t> bytes) override
    {
        std::size_t done = 0;
        while (done < bytes.size())
        {
            const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, SSIZE_MAX);
            const ssize_t n = ::write(fd_, bytes.data() + done, chunk);
            if (n < 0)
            {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (n == 0)
                return EIO;
            done += static_cast<std::size_t>(n);
        }
        return 0;
    }

    int Flush() override
    {
        while (::fsync(fd_) != 0)
        {
            if (errno != EINTR)
                return errno;
        }
        return 0;
    }

    int Close() override
    {
        const int fd = fd_;
        fd_ = -1;
        // After EINTR the descriptor is gone all the same, and the data was
        // already flushed.
        if (::close(fd) != 0 && errno != EINTR)
            return errno;
        return 0;
    }

    int SetMode(std::uint32_t mode) override
    {
        return ::fchmod(fd_, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
    }

    int SetOwner(std::uint32_t owner, std::uint32_t group) override
    {
        struct stat st
        {
        };
        if (::fstat(fd_, &st) != 0)
            return errno;
        if (st.st_uid == owner && st.st_gid == group)
            return 0;
        const uid_t newOwner = st.st_uid == owner ? static_cast<uid_t>(-1) : owner;
        const gid_t newGroup = st.st_gid == group ? static_cast<gid_t>(-1) : group;
        return ::fchown(fd_, newOwner, newGroup) == 0 ? 0 : errno;
    }

  protected:
    int fd() const { return fd_; }

  private:
    int fd_;
    int hold_ = -1;
};

// A file opened with O_TMPFILE: it has no name, so a crash before Link
// leaves nothing, and the kernel frees it.
class UnnamedFile : public PosixFile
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

class PosixFileSystem : public FileSystem
{
  public:
    explicit PosixFileSystem(bool unnamed) : unnamed_(unnamed && UnnamedFilesLinkable()) {}

    int CreateTemp(const std::string& dir, std::string_view stem, std::uint32_t mode,
                   std::string& path, std::unique_ptr<WritableFile>& file) override
    {
        const auto bits = static_cast<mode_t>(mode & 0777);
        if (unnamed_)
        {
            const int fd =
                ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, bits);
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
        for (int attempt = 0; attempt < detail::kTempNameTries; ++attempt)
        {
            const std::string name = detail::InFolder(dir, TempFileName(stem, tags_.Next()));
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, bits);
            if (fd >= 0)
            {
                path = name;
                file = std::make_unique<PosixFile>(fd);
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int Rename(const std::string& from, const std::string& to) override
    {
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }

    int RenameNew(const std::string& from, const std::string& to) override
    {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // A file system without that flag: a hard link is just as exclusive.
        if (::link(from.c_str(), to.c_str()) != 0)
            return errno;
        ::unlink(from.c_str());
        return 0;
    }

    int Exchange(const std::string& a, const std::string& b) override
    {
        if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
            return 0;
        // A file system without the flag.
        return errno == EINVAL ? ENOSYS : errno;
    }

    int Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

    void SyncDir(const std::string& dir) override
    {
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        while (::fsync(fd) != 0 && errno == EINTR)
        {
        }
        ::close(fd);
    }

  private:
    static bool UnnamedFilesLinkable() { return ::access("/proc/self/fd", X_OK) == 0; }

    bool unnamed_;
    detail::TempTags tags_;
};

// An XDG base folder: the variable when it holds an absolute path (a
// relative one is to be ignored), else the default under the home folder.
std::string XdgFolder(const char* variable, std::string_view underHome)
{
    const char* value = std::getenv(variable);
    std::string folder =
        (value != nullptr && value[0] == '/') ? value : HomeFolder() + std::string(underHome);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

int FileSystem::Inspect(const std::string& path, ReplaceTarget& target)
{
    if (path.empty())
        return ENOENT;
    std::string current = path;
    for (int hops = 0;; ++hops)
    {
        struct stat st
        {
        };
        if (::lstat(current.c_str(), &st) != 0)
        {
            if (errno != ENOENT)
                return errno;
            target = {current, detail::ParentDir(current), false, 0, 0, 0, WriteAccess::Allowed};
            return 0;
        }
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        // A pipe, socket or device under that name is no image to replace.
        if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode))
            return EINVAL;
        if (!S_ISLNK(st.st_mode))
        {
            target = {current,
                      detail::ParentDir(current),
                      true,
                      static_cast<std::uint32_t>(st.st_mode & 07777),
                      static_cast<std::uint32_t>(st.st_uid),
                      static_cast<std::uint32_t>(st.st_gid),
                      AccessOf(current, st)};
            return 0;
        }
        if (hops == kMaxLinkHops)
            return ELOOP;
        std::string link;
        if (int error = ReadLink(current, link))
            return error;
        // A relative link is relative to the folder that holds the link.
        current = (!link.empty() && link.front() == '/') ? link : FolderOf(current) + link;
    }
}

ReadableFile OpenRegularFile(const std::string& path)
{
    ReadableFile file;
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        file.error = errno;
        return file;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        file.opened = true;
        file.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return file;
    }
    file.fd = fd;
    return file;
}

namespace detail
{

int CanCreateIn(const std::string& folder)
{
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

std::optional<DiskSpace> SpaceOf(const std::string& folder)
{
    struct statvfs space
    {
    };
    if (::statvfs(folder.c_str(), &space) != 0)
        return std::nullopt;
    return DiskSpace{static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize,
                     static_cast<std::uint64_t>(space.f_bsize)};
}

int IdentityOf(const ReadableFile& file, FileIdentity& id)
{
    struct stat st
    {
    };
    if (::fstat(file.fd, &st) != 0)
        return errno;
    id = tarnwick::IdentityOf(st);
    return 0;
}

} // namespace detail

FileSystem& RealFileSystem()
{
    static PosixFileSystem fs(true);
    return fs;
}

FileSystem& NamedTempFileSystem()
{
    static PosixFileSystem fs(false);
    return fs;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0')
        return home;
    const passwd* pw = getpwuid(getuid());
    return (pw != nullptr && pw->pw_dir != nullptr) ? pw->pw_dir : "";
}

int FileSystem::ListFolder(const std::string& dir, std::vector<std::string>& names)
{
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr)
        return errno;
    names.clear();
    errno = 0;
    while (const dirent* entry = ::readdir(folder))
    {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(folder);
    return error;
}

int FileSystem::RemoveIfUnused(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    struct stat held
    {
    };
    struct stat named
    {
    };
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno == EWOULDBLOCK ? EBUSY : errno;
    else if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0)
        error = errno;
    else if (held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        error = EBUSY; // the name went to a new file meanwhile
    else if (::unlink(path.c_str()) != 0)
        error = errno;
    ::close(fd);
    return error;
}

std::string PathKey(std::string_view path)
{
    return std::string(path);
}

FileStatus StatusOf(const std::string& path, Links links)
{
    struct stat st
    {
    };
    const int r = links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (path.empty() || r != 0)
        return {FileKind::Missing, path.empty() ? ENOENT : errno};
    const bool mine = st.st_uid == ::geteuid();
    if (S_ISREG(st.st_mode))
        return {FileKind::Regular, 0, mine};
    return {S_ISDIR(st.st_mode) ? FileKind::Folder : FileKind::Other, 0, mine};
}

int MakeFolders(const std::string& folder, FolderAccess access)
{
    const mode_t mode = access == FolderAccess::Private ? 0700 : 0777;
    std::size_t from = 0;
    while (from < folder.size())
    {
        const std::size_t slash = folder.find('/', from);
        const std::size_t end = slash == std::string::npos ? folder.size() : slash;
        const std::string partial = folder.substr(0, end);
        from = end + 1;
        if (partial.empty())
            continue;
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
            return errno;
    }
    const FileStatus status = StatusOf(folder);
    if (status.error != 0)
        return status.error;
    return status.kind == FileKind::Folder ? 0 : ENOTDIR;
}

std::string ConfigFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", "/.config");
}

std::string StateFolder()
{
    return XdgFolder("XDG_STATE_HOME", "/.local/state") + "tarnwick/";
}

int ReadAt(const ReadableFile& file, std::int64_t offset, std::span<std::uint8_t> bytes,
           std::size_t& done)
{
    done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::pread(file.fd, bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

void CloseFile(ReadableFile& file)
{
    if (file.fd >= 0)
        ::close(file.fd);
    file.fd = -1;
}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

void UseBinaryStandardOutput() {}

} // namespace tarnwick
