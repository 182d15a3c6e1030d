// Paths on Windows, whose file names ignore case.
#include "io/paths.h"

#include "io/win32_parts.h"

#include <windows.h>

#include <algorithm>

namespace tarnwick
{

std::string PathKey(std::string_view path)
{
    std::wstring wide = detail::Wide(path);
    CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    std::string key = detail::Utf8(wide);
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

} // namespace tarnwick
