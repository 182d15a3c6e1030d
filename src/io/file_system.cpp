#include "io/file_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarnwick
{
namespace
{

// Same limit the kernel puts on links followed in one lookup.
constexpr int kMaxLinkHops = 40;
constexpr int kTempNameTries = 100;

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

class PosixFile : public WritableFile
{
  public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override
    {
        if (fd_ >= 0)
            ::close(fd_);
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

  private:
    int fd_;
};

class PosixFileSystem : public FileSystem
{
  public:
    int CreateTemp(const std::string& dir, std::string& path,
                   std::unique_ptr<WritableFile>& file) override
    {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
        const std::string prefix =
            (dir.empty() || dir.back() == '/' ? dir : dir + '/') + ".tarnwick-";
        for (int attempt = 0; attempt < kTempNameTries; ++attempt)
        {
            std::string name = prefix;
            for (int i = 0; i < 8; ++i)
                name += kLetters[pick(random_)];
            name += ".tmp";
            // 0666 lets the umask decide, as for any newly made file.
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    std::mt19937 random_{std::random_device{}()};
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
            target = {current, ParentDir(current), false, 0};
            return 0;
        }
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        // A pipe, socket or device under that name is no image to replace.
        if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode))
            return EINVAL;
        if (!S_ISLNK(st.st_mode))
        {
            target = {current, ParentDir(current), true,
                      static_cast<std::uint32_t>(st.st_mode & 07777)};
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

FileBytes ReadFileBytes(const std::string& path, std::size_t limit)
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

FileSystem& RealFileSystem()
{
    static PosixFileSystem fs;
    return fs;
}

FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, FileSystem& fs)
{
    ReplaceTarget target;
    if (int error = fs.Inspect(path, target))
        return {FileStep::Inspect, error};

    std::string temp;
    std::unique_ptr<WritableFile> file;
    if (int error = fs.CreateTemp(target.dir, temp, file))
        return {FileStep::Create, error};

    const auto fail = [&](FileStep step, int error)
    {
        file.reset();
        fs.Remove(temp);
        return FileResult{step, error};
    };
    if (target.exists)
    {
        if (int error = file->SetMode(target.mode))
            return fail(FileStep::Create, error);
    }
    if (int error = file->Write(bytes))
        return fail(FileStep::Write, error);
    if (int error = file->Flush())
        return fail(FileStep::Flush, error);
    if (int error = file->Close())
        return fail(FileStep::Close, error);
    if (int error = fs.Rename(temp, target.path))
        return fail(FileStep::Rename, error);
    fs.SyncDir(target.dir);
    return {};
}

} // namespace tarnwick
