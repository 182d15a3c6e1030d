// The floor of a save: the least a durable replace of one image does. It
// reads the source and the image (a copy needs both), writes the new image
// to a file beside it, flushes it, renames it over the image and flushes the
// folder. With --backup it first keeps a durable copy of the old image in
// BACKUP_FOLDER: written to a new file, flushed, and the folder flushed; with
// --link it keeps the old file itself there instead, by a hard link made
// before the rename, and flushes that folder.
// Usage: save_floor [--backup|--link BACKUP_FOLDER] SOURCE IMAGE
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{

bool Fail(const std::string& what)
{
    std::fprintf(stderr, "save_floor: %s: %s\n", what.c_str(), std::strerror(errno));
    return false;
}

bool ReadWhole(const std::string& path, std::vector<char>& bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(path);
    bytes.resize(65536 + 1);
    std::size_t got = 0;
    for (;;)
    {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            close(fd);
            return Fail(path);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
        if (got == bytes.size())
            bytes.resize(bytes.size() * 2);
    }
    bytes.resize(got);
    close(fd);
    return true;
}

bool WriteAll(int fd, const std::vector<char>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A new file with these bytes, flushed before it is closed.
bool WriteDurably(const std::string& path, const std::vector<char>& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return Fail(path);
    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    const int saved = errno;
    close(fd);
    errno = saved;
    return written || Fail(path);
}

bool SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Fail(folder);
    const bool synced = fsync(fd) == 0;
    const int saved = errno;
    close(fd);
    errno = saved;
    return synced || Fail(folder);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char* argv[])
{
    std::string backupFolder;
    bool link = false;
    int first = 1;
    if (argc > 2 && (std::strcmp(argv[1], "--backup") == 0 || std::strcmp(argv[1], "--link") == 0))
    {
        link = std::strcmp(argv[1], "--link") == 0;
        backupFolder = argv[2];
        first = 3;
    }
    if (argc - first != 2)
    {
        std::fprintf(stderr, "usage: save_floor [--backup|--link BACKUP_FOLDER] SOURCE IMAGE\n");
        return 2;
    }
    const std::string source = argv[first];
    const std::string image = argv[first + 1];

    std::vector<char> from;
    std::vector<char> old;
    if (!ReadWhole(source, from) || !ReadWhole(image, old))
        return 1;

    if (!backupFolder.empty())
    {
        // A name no earlier run took: the clock to the nanosecond.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const std::string backup = backupFolder + "/" + NameOf(image) + "." +
                                   std::to_string(now.tv_sec) + "." + std::to_string(now.tv_nsec) +
                                   ".sav";
        if (link)
        {
            if (::link(image.c_str(), backup.c_str()) != 0)
            {
                Fail(backup);
                return 1;
            }
        }
        else if (!WriteDurably(backup, old))
            return 1;
        if (!SyncFolder(backupFolder))
            return 1;
    }

    // The new image is as long as the old one: a whole image either way.
    const std::string temporary = image + ".new";
    if (!WriteDurably(temporary, old))
        return 1;
    if (rename(temporary.c_str(), image.c_str()) != 0)
    {
        Fail(image);
        unlink(temporary.c_str());
        return 1;
    }
    return SyncFolder(FolderOf(image)) ? 0 : 1;
}
