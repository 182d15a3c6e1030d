// Whether a file could be made, judged the same on every system.
#include "io/file_status.h"

#include "io/file_system_parts.h"
#include "io/paths.h"

#include <cerrno>
#include <optional>

namespace tarnwick
{

int CanCreateFileIn(const std::string& folder, std::size_t size)
{
    std::string nearest =
        folder.empty() || IsPathSeparator(folder.back()) ? folder : folder + kPathSeparator;
    const auto at = [&] { return nearest.empty() ? std::string(".") : nearest; };
    FileStatus status = StatusOf(at());
    bool exists = true;
    while (status.kind == FileKind::Missing)
    {
        if (status.error != ENOENT || nearest.empty())
            return status.error;
        exists = false;
        nearest.pop_back();
        nearest = FolderOf(nearest);
        status = StatusOf(at());
    }
    if (status.kind != FileKind::Folder)
        return ENOTDIR;
    if (int error = detail::CanCreateIn(at()))
        return error;
    if (const std::optional<detail::DiskSpace> space = detail::SpaceOf(at()))
    {
        // Folders still to be made take a block each.
        if (space->free < size + (exists ? 0 : 3 * space->block))
            return ENOSPC;
    }
    return 0;
}

} // namespace tarnwick
