// The file contract on POSIX systems.
#include "io/file_system.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick
{
namespace
{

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

FileStatus StatusOf(const std::string& path, Links links)
{
    struct stat st
    {
    };
    const int r = links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (path.empty() || r != 0)
        return {FileKind::Missing, path.empty() ? ENOENT : errno};
    if (S_ISREG(st.st_mode))
        return {FileKind::Regular, 0};
    return {S_ISDIR(st.st_mode) ? FileKind::Folder : FileKind::Other, 0};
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
