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

// The folder this program's file is in, ending in a separator.
std::string ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size())
        {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return FolderOf(Utf8(path));
}

bool IsFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The Windows folder: %WINDIR% when it is absolute (a test points it
// elsewhere), else as the system says.
std::string WindowsFolder()
{
    const wchar_t* value = _wgetenv(L"WINDIR");
    const std::string fromEnvironment = value != nullptr ? Utf8(value) : std::string();
    if (IsAbsolute(fromEnvironment))
        return WithSeparator(fromEnvironment);
    wchar_t folder[MAX_PATH + 1];
    const UINT n = GetWindowsDirectoryW(folder, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH)
        return {};
    return WithSeparator(Utf8(std::wstring_view(folder, n)));
}

// Whether this user may write the file, or make it where it is missing:
// tried, not judged, since what Windows allows in its own folder depends on
// the account, the access lists and the program's manifest. Only a refusal
// counts: any other failure is for the write itself to report.
bool MayWrite(const std::string& file)
{
    const std::wstring path = Wide(file);
    if (IsFile(file))
    {
        // A read-only file is one the replace refuses, whatever the open says.
        if ((GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0)
            return false;
        const Handle h(CreateFileW(path.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        return h.ok() || GetLastError() != ERROR_ACCESS_DENIED;
    }
    const std::wstring probe =
        path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tarnwick-probe";
    const Handle h(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return h.ok() || GetLastError() != ERROR_ACCESS_DENIED;
}

} // namespace

std::string HomeFolder()
{
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    if (profile != nullptr && *profile != L'\0')
        return Utf8(profile);
    return KnownFolder(FOLDERID_Profile);
}

std::string PortableFolder()
{
    const std::string folder = ProgramFolder();
    return !folder.empty() && IsFile(folder + "portable.txt") ? folder : std::string();
}

std::string ConfigFolder()
{
    if (const std::string portable = PortableFolder(); !portable.empty())
        return portable + "settings\\";
    return UserFolder(L"APPDATA", FOLDERID_RoamingAppData);
}

std::string StateFolder()
{
    if (std::string portable = PortableFolder(); !portable.empty())
        return portable;
    return UserFolder(L"LOCALAPPDATA", FOLDERID_LocalAppData) + "Tarnwick\\";
}

SettingsPlace SettingsFilePlace(const std::string& name)
{
    const std::string windows = WindowsFolder();
    if (!PortableFolder().empty() || windows.size() < 3)
        return {ConfigFolder() + name, {}, {}};
    const std::string former = ConfigFolder() + name;
    const std::string shared = windows + name;
    if (MayWrite(shared))
        return {shared, {}, former};
    // Windows keeps a legacy tool's writes there under the same path in the
    // user's VirtualStore, the drive left out.
    const std::string store = UserFolder(L"LOCALAPPDATA", FOLDERID_LocalAppData) + "VirtualStore" +
                              windows.substr(2) + name;
    return {store, shared, former};
}

} // namespace tarnwick
