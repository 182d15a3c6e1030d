// Looking at paths and making folders on POSIX systems.
#include "io/file_status.h"

#include "io/file_system_parts.h"
#include "io/refusals.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace tarnwick
{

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

namespace
{

// The folders that MakeFolders made, removed again (deepest first) when the
// folder it was asked for is refused, so that a refusal leaves nothing.
class MadeFolders
{
  public:
    void Add(std::string folder) { made_.push_back(std::move(folder)); }
    bool any() const { return !made_.empty(); }
    int Keep(int error)
    {
        if (error != 0)
        {
            for (auto it = made_.rbegin(); it != made_.rend(); ++it)
                ::rmdir(it->c_str());
        }
        else
        {
            // Each new folder's name is flushed into its parent.
            for (const std::string& folder : made_)
                FlushFolder(ParentFolder(folder));
        }
        return error;
    }

  private:
    static std::string ParentFolder(std::string folder)
    {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        const std::size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? "/" : folder.substr(0, slash);
    }
    static void FlushFolder(const std::string& folder)
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        while (::fsync(fd) != 0 && errno == EINTR)
        {
        }
        ::close(fd);
    }

    std::vector<std::string> made_;
};

} // namespace

int MakeFolders(const std::string& folder, FolderAccess access)
{
    const bool mine = access == FolderAccess::Private;
    const mode_t mode = mine ? 0700 : 0777;
    MadeFolders made;
    // The folder itself first: most often it is there already, or only it
    // is missing, and the path need not be walked from the root. Any other
    // answer walks it, to make what is missing above or to meet the same
    // failure the walk would.
    std::size_t from = folder.size();
    if (folder.empty())
        from = 0;
    else if (::mkdir(folder.c_str(), mode) == 0)
        made.Add(folder);
    else if (errno != EEXIST)
        from = 0;
    while (from < folder.size())
    {
        const std::size_t slash = folder.find('/', from);
        const std::size_t end = slash == std::string::npos ? folder.size() : slash;
        const std::string partial = folder.substr(0, end);
        from = end + 1;
        if (partial.empty())
            continue;
        if (::mkdir(partial.c_str(), mode) == 0)
        {
            made.Add(partial);
            continue;
        }
        if (errno != EEXIST)
            return made.Keep(errno);
        // Below a folder made here, one that is there already was put there
        // meanwhile, perhaps by someone else.
        if (mine && made.any())
        {
            if (int error = PrivateFolderError(partial))
                return made.Keep(error);
        }
    }
    // One look tells both that it is a folder and that it is the user's.
    if (mine)
        return made.Keep(PrivateFolderError(folder));
    const FileStatus status = StatusOf(folder);
    if (status.error != 0)
        return status.error;
    return status.kind == FileKind::Folder ? 0 : ENOTDIR;
}

int PrivateFolderError(const std::string& folder)
{
    struct stat st
    {
    };
    if (::stat(folder.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (st.st_uid != ::geteuid())
        return kFolderNotYours;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 ? kFolderOpenToOthers : 0;
}

namespace
{

bool NoOneElseWrites(const struct stat& st)
{
    const auto me = ::geteuid();
    if (st.st_uid != me && st.st_uid != 0)
        return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

int FolderChainError(const std::string& folder, std::string* refused)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || path.front() != '/')
    {
        char here[4096];
        if (::getcwd(here, sizeof here) == nullptr)
            return errno;
        path = std::string(here) + (path.empty() ? "" : "/" + path);
    }
    const char* home = std::getenv("HOME");
    std::string top = home != nullptr ? home : "";
    while (top.size() > 1 && top.back() == '/')
        top.pop_back();
    for (;;)
    {
        struct stat st
        {
        };
        if (::lstat(path.c_str(), &st) == 0)
        {
            // A link is judged by the folder that holds it, next.
            const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
            if (!S_ISLNK(st.st_mode) && !sticky && !NoOneElseWrites(st))
            {
                if (refused != nullptr)
                    *refused = path + "/";
                const bool theirs = st.st_uid != ::geteuid() && st.st_uid != 0;
                if (path + "/" == folder || path == folder)
                    return theirs ? kFolderNotYours : kFolderOpenToOthers;
                return theirs ? kFolderAboveNotYours : kFolderAboveOpenToOthers;
            }
            if (S_ISLNK(st.st_mode) && st.st_uid != ::geteuid() && st.st_uid != 0)
            {
                if (refused != nullptr)
                    *refused = path;
                return kFolderAboveNotYours;
            }
            if (path == top || (S_ISDIR(st.st_mode) && st.st_uid == 0 && !sticky))
                return 0;
        }
        else if (errno != ENOENT)
            return errno;
        const std::size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path == "/")
            return 0;
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

bool KeepsFilesToOwners(const std::string& folder)
{
    struct stat st
    {
    };
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0)
        return false;
    return NoOneElseWrites(st) || (st.st_mode & S_ISVTX) != 0;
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

} // namespace detail

} // namespace tarnwick
