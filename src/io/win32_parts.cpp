// What each of the Windows files shares.
#include "io/win32_parts.h"

#include "io/file_system_parts.h"

#include <cerrno>

namespace tarnwick::detail
{

// Carries UTF-8 paths into the wide Windows calls and brings their failures back as errno values.
// Paths are widened just before a call, and a failed call's error code goes through one table,
// either straight from the thread's last error or after a look at the parent folder. The two opens
// at the end return or keep a Handle, which closes itself.
std::wstring Wide(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    // The first call only counts and the second fills. With the length passed explicitly no
    // terminator is counted: the two bytes of "é" give n = 1.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
    return wide;
}

std::string Utf8(std::wstring_view text)
{
    // A length of 0 is an error to the conversion call, so empty text returns before it.
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), n, nullptr, nullptr);
    return narrow;
}

// The system's error as the errno value the messages know.
int ErrnoOf(DWORD error)
{
    switch (error)
    {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    // A code not listed becomes EIO, so a failure never turns into 0.
    default:
        return EIO;
    }
}

// Call it straight after the failed call, since a later system call may overwrite the thread's
// last error.
int LastErrno()
{
    return ErrnoOf(GetLastError());
}

int MissingReason(const std::string& path, DWORD error)
{
    // Wine says "invalid name" where Windows says the path is not found.
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY || error == ERROR_INVALID_NAME)
    {
        // For "a\x.sav" this looks at "a": if that exists and is no folder, the answer is ENOTDIR.
        // The look may change the last error, which is why the code comes in as a parameter.
        const DWORD above = GetFileAttributesW(Wide(detail::ParentDir(path)).c_str());
        if (above != INVALID_FILE_ATTRIBUTES && (above & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return ENOTDIR;
    }
    return ErrnoOf(error);
}

Handle OpenToLook(const std::string& path)
{
    // Backup semantics are what let a folder be opened, and sharing everything keeps this look
    // from blocking other programs.
    return Handle(CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

} // namespace tarnwick::detail

namespace tarnwick::detail
{

bool HeldByAnother(const std::string& path)
{
    // Shared with no one, the open fails while any other handle reads,
    // writes or may delete the file, whatever sharing that handle allowed.
    const Handle probe(CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    // A missing file or a denied access also fails the open but gives false.
    return !probe.ok() && GetLastError() == ERROR_SHARING_VIOLATION;
}

} // namespace tarnwick::detail
