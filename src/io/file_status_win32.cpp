// Looking at paths and making folders on Windows.
#include "io/file_status.h"

#include "io/file_system_parts.h"
#include "io/paths.h"
#include "io/win32_parts.h"

#include <windows.h>

#include <cerrno>

namespace tarnwick
{

using namespace detail;

// Answers what a path names from its Windows attributes, and makes folders one level at a time
// from the top down. MakeFolders uses StatusOf both to tell a folder from a file of the same name
// and to judge the result at the end. The questions about owners and permissions have fixed
// answers here, so of the two checks CanCreateFileIn makes through detail, only the one for disk
// space can refuse.
FileStatus StatusOf(const std::string& path, Links links)
{
    if (path.empty())
        return {FileKind::Missing, ENOENT};
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {FileKind::Missing, MissingReason(path, GetLastError())};
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    {
        if (links == Links::Keep)
            return {FileKind::Other, 0, true};
        // The attributes read so far are the link's own; those of what it leads to come from an
        // open handle, and replace them below.
        const Handle end = OpenToLook(path);
        BY_HANDLE_FILE_INFORMATION info{};
        if (!end.ok() || GetFileInformationByHandle(end.get(), &info) == 0)
            return {FileKind::Missing, LastErrno()};
        attributes = info.dwFileAttributes;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {FileKind::Folder, 0, true};
    // The user does not see hidden and system files as files of theirs.
    if ((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)
        return {FileKind::Other, 0, true};
    return {FileKind::Regular, 0, true};
}

int MakeFolders(const std::string& folder, FolderAccess)
{
    // Each folder on the way down, past the drive ("C:") or the share
    // ("\\server\share"), which cannot be made.
    std::size_t from = 0;
    // For "C:\a\b" the walk starts at index 3, so the first folder tried is "C:\a" and the next
    // "C:\a\b".
    if (folder.size() >= 2 && folder[1] == ':')
        from = 3;
    else if (folder.size() >= 2 && IsPathSeparator(folder[0]) && IsPathSeparator(folder[1]))
    {
        std::size_t separators = 0;
        // Stops just past the separator after the share: for "\\srv\pub\a" from becomes 10, and
        // the first folder tried is the whole path.
        for (from = 2; from < folder.size() && separators < 2; ++from)
            separators += IsPathSeparator(folder[from]) ? 1 : 0;
    }
    DWORD error = ERROR_SUCCESS;
    // i reaches folder.size() so that a last folder with no separator after it is made too.
    for (std::size_t i = from; i <= folder.size(); ++i)
    {
        if (i < folder.size() && !IsPathSeparator(folder[i]))
            continue;
        const std::string partial = folder.substr(0, i);
        if (partial.empty() || IsPathSeparator(partial.back()))
            continue;
        if (CreateDirectoryW(Wide(partial).c_str(), nullptr) != 0)
            continue;
        // A failure does not end the walk: a folder above may refuse to be made and yet be there,
        // with the ones below it still possible.
        error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS && StatusOf(partial).kind != FileKind::Folder)
            return ENOTDIR;
    }
    const FileStatus status = StatusOf(folder);
    if (status.kind == FileKind::Folder)
        return 0;
    // The error from making a folder says more than the look's own, which would mostly be that
    // nothing is there.
    if (status.kind == FileKind::Missing)
        return error != ERROR_SUCCESS && error != ERROR_ALREADY_EXISTS ? ErrnoOf(error)
                                                                       : status.error;
    return ENOTDIR;
}

int PrivateFolderError(const std::string&)
{
    return 0;
}

int FolderChainError(const std::string&, std::string*)
{
    return 0;
}

bool KeepsFilesToOwners(const std::string&)
{
    return true;
}

namespace detail
{

int CanCreateIn(const std::string&)
{
    return 0;
}

std::optional<DiskSpace> SpaceOf(const std::string& folder)
{
    ULARGE_INTEGER free{};
    // The free bytes are those open to this user, which a quota may make fewer than the disk has.
    // Without an answer CanCreateFileIn skips its space check.
    if (GetDiskFreeSpaceExW(Wide(folder).c_str(), &free, nullptr, nullptr) == 0)
        return std::nullopt;
    // The cluster of a common NTFS volume.
    return DiskSpace{free.QuadPart, 4096};
}

} // namespace detail

} // namespace tarnwick
