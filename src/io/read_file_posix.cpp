// Reading files on POSIX systems.
#include "io/read_file.h"

#include "io/file_system_parts.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick
{
namespace
{

// Device and inode go together, as an inode number is unique only within its file system. The time
// becomes one count of nanoseconds: 2 s and 5 ns give 2000000005.
FileIdentity StatIdentity(const struct stat& st)
{
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

} // namespace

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
    // Zeroed, so that after a failed fstat the mode read below is 0 and the error becomes EINVAL.
    struct stat st
    {
    };
    // Asked of the open descriptor, not the path, so a rename in between cannot change which file
    // is judged.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        file.opened = true;
        file.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return file;
    }
    file.fd = fd;
    file.id = StatIdentity(st);
    return file;
}

// A short read is continued: of 100 bytes wanted, if 60 come, the next call asks for 40 at offset
// + 60. On an error done still counts what came before it.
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

} // namespace tarnwick
