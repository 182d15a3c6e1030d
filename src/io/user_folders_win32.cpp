// The user's folders on Windows: the profile and the known folders.
#include "io/user_folders.h"

#include "io/paths.h"
#include "io/win32_parts.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdlib>
#include <cwchar>

namespace tarnwick
{

using namespace detail;

namespace
{

bool IsAbsolute(std::string_view path)
{
    const bool drive = path.size() >= 3 && path[1] == ':' && IsPathSeparator(path[2]);
    const bool unc = path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]);
    return drive || unc;
}

std::string WithSeparator(std::string folder)
{
    if (!folder.empty() && !IsPathSeparator(folder.back()))
        folder += kPathSeparator;
    return folder;
}

// A known folder of the user's, or "" when the system has none.
std::string KnownFolder(const KNOWNFOLDERID& id)
{
    PWSTR path = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
        folder = Utf8(path);
    CoTaskMemFree(path);
    return folder;
}

// The variable when it holds an absolute path, else the known folder; the
// variables are what a test points elsewhere.
std::string UserFolder(const wchar_t* variable, const KNOWNFOLDERID& id)
{
    const wchar_t* value = _wgetenv(variable);
    const std::string fromEnvironment = value != nullptr ? Utf8(value) : std::string();
    return WithSeparator(IsAbsolute(fromEnvironment) ? fromEnvironment : KnownFolder(id));
}

} // namespace

std::string HomeFolder()
{
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    if (profile != nullptr && *profile != L'\0')
        return Utf8(profile);
    return KnownFolder(FOLDERID_Profile);
}

std::string ConfigFolder()
{
    return UserFolder(L"APPDATA", FOLDERID_RoamingAppData);
}

std::string StateFolder()
{
    return UserFolder(L"LOCALAPPDATA", FOLDERID_LocalAppData) + "Tarnwick\\";
}

} // namespace tarnwick
