// Paths as text, the same on every system.
#include "io/paths.h"

#include "io/file_system_parts.h"

namespace tarnwick
{
namespace
{

// The index runs one past the byte looked at, so the unsigned count stops at 0 without wrapping;
// an empty path gives npos at once.
std::size_t LastSeparator(std::string_view path)
{
    for (std::size_t i = path.size(); i > 0; --i)
    {
        if (IsPathSeparator(path[i - 1]))
            return i - 1;
    }
    return std::string_view::npos;
}

} // namespace

namespace detail
{

// FolderOf gives the folder with its separator, which is then cut: "/tmp/a" gives "/tmp/", then
// "/tmp"; "/a" stays "/", and a bare "a" gives ".". "C:\" stays whole because "C:" means the
// current folder of that drive.
std::string ParentDir(const std::string& path)
{
    std::string folder = FolderOf(path);
    if (folder.empty())
        return ".";
    // A root ("/", "C:\") keeps its separator.
    if (folder.size() > 1 && !(folder.size() == 3 && folder[1] == ':'))
        folder.pop_back();
    return folder;
}

std::string InFolder(const std::string& dir, const std::string& name)
{
    // An empty dir gets no separator, or a relative name would turn into one under the root.
    return (dir.empty() || IsPathSeparator(dir.back()) ? dir : dir + kPathSeparator) + name;
}

std::string_view BaseName(std::string_view path)
{
    const std::size_t separator = LastSeparator(path);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

} // namespace detail

std::string FolderOf(std::string_view path)
{
    const std::size_t separator = LastSeparator(path);
    return separator == std::string_view::npos ? std::string()
                                               : std::string(path.substr(0, separator + 1));
}

bool IsPathSeparator(char c)
{
    return c == '/' || c == kPathSeparator;
}

std::filesystem::path PathOf(std::string_view path)
{
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string TextOf(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    // A u8string does not convert to std::string, so its bytes are copied unchanged.
    return std::string(text.begin(), text.end());
}

} // namespace tarnwick
