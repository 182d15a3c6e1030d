// The seam on POSIX systems: the calls every Unix has.
#include "io/file_system_posix.h"

#include "io/paths.h"
#include "io/read_file.h"
#include "io/refusals.h"
#include "io/temp_names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace tarnwick
{
namespace
{

// Same limit the kernel puts on links followed in one lookup.
constexpr int kMaxLinkHops = 40;

// The file's data on disk, without waiting for a change of its mode or
// times alone where the system can tell the two apart.
int SyncData(int fd)
{
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
    return ::fdatasync(fd);
#else
    return ::fsync(fd);
#endif
}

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

// Whether the link at path, whose own status is st, is followed as the
// kernel would: one in a folder that everyone may write and that is sticky
// is followed only when this user or the folder's owner made it, so another
// user cannot point a name there at a file of ours. Links are resolved here
// by hand, where the kernel's own rule never applies.
int MayFollow(const std::string& path, const struct stat& st)
{
    if (st.st_uid == ::geteuid())
        return 0;
    struct stat folder
    {
    };
    if (::stat(detail::ParentDir(path).c_str(), &folder) != 0)
        return errno;
    const mode_t shared = S_ISVTX | S_IWOTH;
    if ((folder.st_mode & shared) == shared && folder.st_uid != st.st_uid)
        return kLinkNotFollowed;
    return 0;
}

// Whether error, from a call that gives a file a second name, says that the
// file system has no second names here (exFAT and FAT say EPERM).
bool RefusesLinks(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK ||
           error == EXDEV;
}

} // namespace

namespace detail
{

PosixFile::PosixFile(int fd) : fd_(fd)
{
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
        hold_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

PosixFile::~PosixFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (hold_ >= 0)
        ::close(hold_);
}

int PosixFile::Write(std::span<const std::uint8_t> bytes)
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

int PosixFile::Flush()
{
    while (::fsync(fd_) != 0)
    {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int PosixFile::Close()
{
    const int fd = fd_;
    fd_ = -1;
    // After EINTR the descriptor is gone all the same, and the data was
    // already flushed.
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

int PosixFile::SetMode(std::uint32_t mode)
{
    return ::fchmod(fd_, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int PosixFile::SetOwner(std::uint32_t owner, std::uint32_t group)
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

int PosixFileSystem::CreateTemp(const std::string& dir, std::string_view stem, std::uint32_t mode,
                                std::string& path, std::unique_ptr<WritableFile>& file)
{
    const auto bits = static_cast<mode_t>(mode & 0777);
    for (int attempt = 0; attempt < kTempNameTries; ++attempt)
    {
        const std::string name = InFolder(dir, TempFileName(stem, tags_.Next()));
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

int PosixFileSystem::Rename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::LinkCall(const std::string& from, const std::string& to)
{
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::RenameNew(const std::string& from, const std::string& to)
{
    const int linked = LinkCall(from, to);
    if (linked == 0)
    {
        ::unlink(from.c_str());
        return 0;
    }
    if (!RefusesLinks(linked))
        return linked;
    // No second names here: the name is looked at, then taken by a rename.
    // Our own writers of the folder hold its lock, so only a program that
    // takes none could come in between, in a moment of a few system calls.
    struct stat st
    {
    };
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return Rename(from, to);
}

namespace
{

class PosixHeldFile : public HeldFile
{
  public:
    PosixHeldFile(ReadableFile file, PosixFileSystem& fs) : file_(file), fs_(fs) {}
    ~PosixHeldFile() override { CloseFile(file_); }
    PosixHeldFile(const PosixHeldFile&) = delete;
    PosixHeldFile& operator=(const PosixHeldFile&) = delete;

    FileBytes Read(std::size_t limit) override
    {
        FileBytes read;
        read.opened = true;
        struct stat st
        {
        };
        if (::fstat(file_.fd, &st) != 0)
        {
            read.error = errno;
            return read;
        }
        read.id = file_.id;
        read.id.size = static_cast<std::int64_t>(st.st_size);
        read.id.modifiedNs =
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        read.length = read.id.size;
        read.bytes.resize(static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(limit), read.length)));
        std::size_t done = 0;
        read.error = ReadAt(file_, 0, read.bytes, done);
        read.bytes.resize(done);
        return read;
    }

    void WaitUntilClosed() override { fs_.WaitForOthers(file_.fd); }

  private:
    ReadableFile file_;
    PosixFileSystem& fs_;
};

} // namespace

int PosixFileSystem::Hold(const std::string& path, std::unique_ptr<HeldFile>& held)
{
    ReadableFile file = OpenRegularFile(path);
    if (file.fd < 0)
        return file.error;
    held = std::make_unique<PosixHeldFile>(file, *this);
    return 0;
}

int PosixFileSystem::HardLink(const std::string& from, const std::string& to)
{
    const int error = LinkCall(from, to);
    return RefusesLinks(error) ? ENOSYS : error;
}

int PosixFileSystem::Remove(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

void PosixFileSystem::SyncDir(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    while (::fsync(fd) != 0 && errno == EINTR)
    {
    }
    ::close(fd);
}

bool PosixFileSystem::MayKeepByLink(const ReplaceTarget& target)
{
    if (!target.exists || target.owner != static_cast<std::uint32_t>(::geteuid()))
        return false;
    // A file with a name elsewhere stays that file: kept as the backup, it
    // would take the backup's mode there, and writes there would change it.
    struct stat st
    {
    };
    return ::lstat(target.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

} // namespace detail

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
        if (int error = MayFollow(current, st))
            return error;
        std::string link;
        if (int error = ReadLink(current, link))
            return error;
        // A relative link is relative to the folder that holds the link.
        current = (!link.empty() && link.front() == '/') ? link : FolderOf(current) + link;
    }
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

int FileSystem::HardLink(const std::string& from, const std::string& to)
{
    if (::link(from.c_str(), to.c_str()) == 0)
        return 0;
    // A file system without hard links.
    return RefusesLinks(errno) ? ENOSYS : errno;
}

namespace
{

// Our note on a folder, among its user attributes: one for each user, who
// alone trusts it, and naming the folder it was written on, so that a copy of
// the folder's attributes elsewhere says nothing there.
constexpr std::size_t kFolderNoteMax = 160;

std::string FolderNoteName()
{
    return "user.tarnwick." + std::to_string(::geteuid());
}

// "<device>:<inode> " for the folder, or errno.
int FolderNoteStart(const std::string& dir, std::string& start)
{
    struct stat st
    {
    };
    if (::stat(dir.c_str(), &st) != 0)
        return errno;
    start = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + " ";
    return 0;
}

} // namespace

int FileSystem::ReadFolderNote(const std::string& dir, std::string& note)
{
    const std::string folder = dir.empty() ? "." : dir;
    char buffer[kFolderNoteMax];
    const ssize_t size =
        ::getxattr(folder.c_str(), FolderNoteName().c_str(), buffer, sizeof buffer);
    if (size < 0)
        return errno == ERANGE ? ENODATA : errno;
    std::string start;
    if (int error = FolderNoteStart(folder, start))
        return error;
    const std::string_view kept(buffer, static_cast<std::size_t>(size));
    if (!kept.starts_with(start))
        return ENODATA;
    note.assign(kept.substr(start.size()));
    return 0;
}

int FileSystem::WriteFolderNote(const std::string& dir, const std::string& note)
{
    const std::string folder = dir.empty() ? "." : dir;
    std::string kept;
    if (int error = FolderNoteStart(folder, kept))
        return error;
    kept += note;
    if (kept.size() > kFolderNoteMax)
        return E2BIG;
    return ::setxattr(folder.c_str(), FolderNoteName().c_str(), kept.data(), kept.size(), 0) == 0
               ? 0
               : errno;
}

int FileSystem::SealFile(const std::string& path, std::uint32_t mode)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0 ? 0 : errno;
    // Only what another program wrote and left unflushed: the file's new
    // mode and name go to disk with the flush of its folder that follows.
    while (error == 0 && SyncData(fd) != 0)
    {
        if (errno != EINTR)
            error = errno;
    }
    ::close(fd);
    return error;
}

bool FileSystem::InUse(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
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

} // namespace tarnwick
