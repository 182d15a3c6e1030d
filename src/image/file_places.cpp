/*
 * Asks the file system what a path leads to, makes the folder a file needs, and takes path names
 * apart or extends them as plain text.
 */
#include "image/file_places.h"

#include "io/file_status.h"
#include "io/paths.h"

#include <cerrno>

namespace tarnwick
{

bool IsRegularFile(const std::string& path, FileSystem& fs)
{
    return fs.Status(path, Links::Follow).kind == FileKind::Regular;
}

int NotRegularReason(const std::string& path, FileSystem& fs)
{
    const FileStatus status = fs.Status(path, Links::Follow);
    if (status.error != 0)
        return status.error;
    return status.kind == FileKind::Folder ? EISDIR : EINVAL;
}

bool NameTaken(const std::string& path, FileSystem& fs)
{
    return fs.Status(path, Links::Follow).kind != FileKind::Missing;
}

void MakeFolderFor(const std::string& file, FileSystem& fs)
{
    const std::string folder = FolderOf(file);
    if (!folder.empty())
        fs.MakeFolders(folder, FolderAccess::Shared);
}

std::string FolderOfFile(std::string_view path)
{
    return FolderOf(path);
}

std::string FileNameOf(std::string_view path)
{
    // The folder keeps its last separator, so its length is where the name starts: a/b gives a/,
    // length 2, and then b.
    return std::string(path.substr(FolderOf(path).size()));
}

std::string FolderPrefix(std::string folder)
{
    // An empty folder stays empty, since a separator alone would turn a bare name into a path from
    // the root.
    if (!folder.empty() && folder.back() != '/' && folder.back() != kPathSeparator)
        folder += kPathSeparator;
    return folder;
}

} // namespace tarnwick
