// Paths as text: their folders, separators and the key two names of one file share.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick
{

// The text of a path up to and including its last '/'; "" when it has none.
std::string FolderOf(std::string_view path);

// The separator this system's paths are written with; on Windows '/' is
// taken as one as well.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif
bool IsPathSeparator(char c);

// Paths are UTF-8 text everywhere in the program; these cross to and from
// std::filesystem without the system's code page in between.
std::filesystem::path PathOf(std::string_view path);
std::string TextOf(const std::filesystem::path& path);
// The text by which two absolute paths name the same file: the path itself,
// or on Windows, whose file names ignore case, the path in lower case.
std::string PathKey(std::string_view path);

} // namespace tarnwick
