#include "io/file_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <random>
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
constexpr int kTempNameTries = 100;
constexpr std::size_t kTempTagSize = 8;
constexpr std::string_view kTempMark = ".tarnwick-";
constexpr std::string_view kTempEnd = ".tmp";
// Longest file name the common file systems take.
constexpr std::size_t kMaxName = 255;
// How much of the target's name a temporary file's name holds.
constexpr std::size_t kStemRoom = kMaxName - 1 - kTempMark.size() - kTempTagSize - kTempEnd.size();

// The folder to create the new file in and to flush: "." for a bare name.
std::string ParentDir(const std::string& path)
{
    std::string folder = FolderOf(path);
    if (folder.empty())
        return ".";
    if (folder.size() > 1)
        folder.pop_back();
    return folder;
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

// Stand-in for the random part of a temporary name.
class TempTags
{
  public:
    std::string Next()
    {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
        std::string tag;
        for (std::size_t i = 0; i < kTempTagSize; ++i)
            tag += kLetters[pick(random_)];
        return tag;
    }

  private:
    std::mt19937 random_{std::random_device{}()};
};

std::string InFolder(const std::string& dir, const std::string& name)
{
    return (dir.empty() || dir.back() == '/' ? dir : dir + '/') + name;
}

// A file opened with O_TMPFILE: it has no name, so a crash before Link
// leaves nothing, and the kernel frees it.
class UnnamedFile : public PosixFile
{
  public:
    UnnamedFile(int fd, TempTags& tags) : PosixFile(fd), tags_(tags) {}

    int Link(const std::string& dir, std::string_view stem, std::string& path) override
    {
        // Through /proc, since linking the descriptor itself needs a
        // capability a user does not have.
        const std::string self = "/proc/self/fd/" + std::to_string(fd());
        for (int attempt = 0; attempt < kTempNameTries; ++attempt)
        {
            const std::string name = InFolder(dir, TempFileName(stem, tags_.Next()));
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
    TempTags& tags_;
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
    TempTags tags_;
};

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
            target = {current, ParentDir(current), false, 0, 0, 0, WriteAccess::Allowed};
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
                      ParentDir(current),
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

std::string FolderOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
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

namespace
{

// whole: a file longer than limit is not read at all (EFBIG).
FileBytes ReadBytes(const std::string& path, std::size_t limit, bool whole)
{
    FileBytes result;
    const ReadableFile file = OpenRegularFile(path);
    if (file.fd < 0)
    {
        result.error = file.error;
        result.opened = file.opened;
        return result;
    }
    result.opened = true;
    struct stat st
    {
    };
    if (::fstat(file.fd, &st) != 0)
    {
        result.error = errno;
        ::close(file.fd);
        return result;
    }
    result.length = st.st_size;
    result.id = IdentityOf(st);
    if (whole && static_cast<std::uint64_t>(st.st_size) > limit)
    {
        result.error = EFBIG;
        ::close(file.fd);
        return result;
    }
    result.bytes.resize(std::min<std::size_t>(limit, static_cast<std::size_t>(st.st_size)));
    std::size_t done = 0;
    while (done < result.bytes.size())
    {
        const ssize_t n = ::pread(file.fd, result.bytes.data() + done, result.bytes.size() - done,
                                  static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            result.error = errno;
            break;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // A file that shrank while it was read holds only what was there.
    result.bytes.resize(done);
    ::close(file.fd);
    return result;
}

} // namespace

FileBytes ReadFileBytes(const std::string& path, std::size_t limit)
{
    return ReadBytes(path, limit, false);
}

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

int CanCreateFileIn(const std::string& folder, std::size_t size)
{
    std::string nearest = folder.empty() || folder.back() == '/' ? folder : folder + '/';
    struct stat st
    {
    };
    bool exists = true;
    while (::stat(nearest.empty() ? "." : nearest.c_str(), &st) != 0)
    {
        if (errno != ENOENT || nearest.empty())
            return errno;
        exists = false;
        nearest.pop_back();
        nearest = FolderOf(nearest);
    }
    const std::string at = nearest.empty() ? "." : nearest;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (::access(at.c_str(), W_OK | X_OK) != 0)
        return errno;
    struct statvfs space
    {
    };
    if (::statvfs(at.c_str(), &space) == 0)
    {
        // Folders still to be made take a block each.
        const auto room = static_cast<unsigned long long>(space.f_bavail) * space.f_frsize;
        if (room < size + (exists ? 0 : 3 * space.f_bsize))
            return ENOSPC;
    }
    return 0;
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

std::string TempFileName(std::string_view stem, std::string_view tag)
{
    std::string name = ".";
    name += stem.substr(0, kStemRoom);
    name += kTempMark;
    name += tag;
    name += kTempEnd;
    return name;
}

std::optional<std::string_view> TempFileStem(std::string_view name)
{
    const std::size_t around = 1 + kTempMark.size() + kTempTagSize + kTempEnd.size();
    if (name.size() <= around || name.front() != '.' || !name.ends_with(kTempEnd))
        return std::nullopt;
    const std::string_view tail = name.substr(name.size() - (around - 1));
    const std::string_view tag = tail.substr(kTempMark.size(), kTempTagSize);
    const bool ours =
        tail.starts_with(kTempMark) &&
        std::all_of(tag.begin(), tag.end(),
                    [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'); });
    if (!ours)
        return std::nullopt;
    return name.substr(1, name.size() - around);
}

bool IsTempFileOf(std::string_view name, std::string_view stem)
{
    return TempFileStem(name) == stem.substr(0, kStemRoom);
}

namespace
{

// The last component of a path: the name the temporary files are made for.
std::string_view BaseName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Temporary files of ours for the same target that a crash left behind.
void RemoveStaleTemps(FileSystem& fs, const ReplaceTarget& target)
{
    std::vector<std::string> names;
    if (fs.ListFolder(target.dir, names) != 0)
        return;
    const std::string_view stem = BaseName(target.path);
    for (const std::string& name : names)
    {
        if (IsTempFileOf(name, stem))
            fs.RemoveIfUnused(InFolder(target.dir, name));
    }
}

} // namespace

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

OnDisk ReadOnDisk(const std::string& path, FileSystem& fs)
{
    OnDisk disk;
    ReplaceTarget target;
    if (int error = fs.Inspect(path, target))
    {
        disk.error = error;
        return disk;
    }
    if (!target.exists)
        return disk;
    FileBytes file = ReadBytes(target.path, kMaxFileBytes, true);
    if (!file.opened && file.error == ENOENT)
        return disk; // gone since it was looked at: there is no file now
    disk.error = file.error;
    disk.id = file.id;
    if (disk.error == 0)
        disk.bytes = std::move(file.bytes);
    return disk;
}

bool SameOnDisk(const OnDisk& read, const OnDisk& now)
{
    return read.error == now.error && read.id == now.id && read.bytes == now.bytes;
}

namespace
{

enum class Placing
{
    Replace, // over whatever file the path leads to
    New,     // only where no file is named so
};

struct WriteJob
{
    Placing placing = Placing::Replace;
    std::uint32_t newMode = 0666; // a file made where there was none; the umask applies
    const OnDisk* expected = nullptr;
    ReplaceHook* hook = nullptr;
};

FileResult WriteFileAt(const std::string& path, std::span<const std::uint8_t> bytes, FileSystem& fs,
                       const WriteJob& job)
{
    ReplaceTarget target;
    if (job.placing == Placing::New)
    {
        // Never followed: a link under a new file's name is someone else's.
        target = {path, ParentDir(path), false, 0, 0, 0, WriteAccess::Allowed};
    }
    else
    {
        if (int error = fs.Inspect(path, target))
            return {FileStep::Inspect, error};
        if (target.exists && target.access != WriteAccess::Allowed)
            return {FileStep::Access, EACCES, target.access};
        if (job.expected != nullptr && job.expected->error != 0)
            return {FileStep::Inspect, job.expected->error};
    }

    const std::string_view stem = BaseName(target.path);
    // Never more open than the file it replaces, even before it has its mode.
    const std::uint32_t firstMode = target.exists ? (target.mode & 0600) : job.newMode;
    std::string temp; // empty while the new file has no name
    std::unique_ptr<WritableFile> file;
    if (int error = fs.CreateTemp(target.dir, stem, firstMode, temp, file))
        return {FileStep::Create, error};

    bool hookDone = false;
    const auto fail = [&](FileStep step, int error)
    {
        if (hookDone)
            job.hook->Undo();
        file.reset();
        if (!temp.empty())
            fs.Remove(temp);
        return FileResult{step, error};
    };
    if (target.exists)
    {
        // The owner first: a change of owner clears the set-id bits.
        if (int error = file->SetOwner(target.owner, target.group))
            return fail(FileStep::Owner, error);
        if (int error = file->SetMode(target.mode))
            return fail(FileStep::Owner, error);
    }
    if (int error = file->Write(bytes))
        return fail(FileStep::Write, error);
    if (int error = file->Flush())
        return fail(FileStep::Flush, error);
    if (temp.empty())
    {
        if (int error = file->Link(target.dir, stem, temp))
            return fail(FileStep::Link, error);
    }
    if (int error = file->Close())
        return fail(FileStep::Close, error);
    if (job.hook != nullptr)
    {
        const FileResult before = job.hook->BeforeRename();
        if (!before.ok())
            return fail(before.failed, before.error);
        hookDone = true;
    }
    // The last look, as close to the rename as it can be: a writer that takes
    // no lock may have replaced the file since it was read.
    if (job.expected != nullptr && !SameOnDisk(*job.expected, ReadOnDisk(path, fs)))
        return fail(FileStep::Changed, 0);
    const int renamed = job.placing == Placing::New ? fs.RenameNew(temp, target.path)
                                                    : fs.Rename(temp, target.path);
    if (renamed != 0)
        return fail(FileStep::Rename, renamed);
    fs.SyncDir(target.dir);
    if (job.placing == Placing::Replace)
        RemoveStaleTemps(fs, target);
    return {};
}

} // namespace

FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, FileSystem& fs)
{
    return WriteFileAt(path, bytes, fs, {});
}

FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                       const OnDisk& expected, FileSystem& fs, ReplaceHook* hook)
{
    return WriteFileAt(path, bytes, fs, {Placing::Replace, 0666, &expected, hook});
}

FileResult CreateNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::uint32_t mode, FileSystem& fs)
{
    return WriteFileAt(path, bytes, fs, {Placing::New, mode, nullptr, nullptr});
}

} // namespace tarnwick
