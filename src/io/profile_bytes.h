// Settings text as the system's profile functions, and so the sibling tools,
// write it. On Windows that is the ANSI code page: a value the code page
// cannot hold is written as UTF-8 (no sibling could have opened that path
// anyway), and bytes that are valid UTF-8 beyond ASCII are read as UTF-8.
// On POSIX the text is UTF-8 and stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick
{

std::string ToProfileBytes(std::string_view utf8);
std::string FromProfileBytes(std::string_view bytes);

// What a line of the settings file ends with when the file has none yet:
// CRLF on Windows, as its profile functions write, LF elsewhere.
#ifdef _WIN32
inline constexpr std::string_view kProfileLineEnd = "\r\n";
#else
inline constexpr std::string_view kProfileLineEnd = "\n";
#endif

} // namespace tarnwick
