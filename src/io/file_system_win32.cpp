// The file contract on Windows: every call this program makes to the
// operating system. Paths are UTF-8 everywhere else and UTF-16 here, at each
// call; files are opened as bytes, never as text.
#include "io/file_system.h"

#include "io/file_system_parts.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <utility>
#include <vector>

namespace tarnwick
{
namespace
{

std::wstring Wide(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
    return wide;
}

std::string Utf8(std::wstring_view text)
{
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
    default:
        return EIO;
    }
}

int LastErrno()
{
    return ErrnoOf(GetLastError());
}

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

// The path the system reports for an open file, without its "\\?\" prefix.
std::string FinalPath(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD n =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
        if (n == 0)
            return {};
        if (n < path.size())
        {
            path.resize(n);
            break;
        }
        path.resize(n);
    }
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return "\\\\" + Utf8(std::wstring_view(path).substr(8));
    if (path.starts_with(L"\\\\?\\"))
        return Utf8(std::wstring_view(path).substr(4));
    return Utf8(path);
}

// Why path could not be found: "a\x.sav" where a is a file is ENOTDIR, as
// on POSIX; anything else as the system said.
int MissingReason(const std::string& path, DWORD error)
{
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY)
    {
        const DWORD above = GetFileAttributesW(Wide(detail::ParentDir(path)).c_str());
        if (above != INVALID_FILE_ATTRIBUTES && (above & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return ENOTDIR;
    }
    return ErrnoOf(error);
}

class Handle
{
  public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle()
    {
        if (ok())
            CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }

  private:
    HANDLE h_;
};

// Opens what path names for looking only, links followed; folders too.
Handle OpenToLook(const std::string& path)
{
    return Handle(CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The handle stays open until the writer is done with the file, so the sweep
// of stale temporary files sees it in use until the rename; it lets the file
// be moved, so the rename works while it is open.
class WinFile : public WritableFile
{
  public:
    explicit WinFile(HANDLE handle) : handle_(handle) {}

    int Write(std::span<const std::uint8_t> bytes) override
    {
        std::size_t done = 0;
        while (done < bytes.size())
        {
            const DWORD chunk =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
            DWORD n = 0;
            if (WriteFile(handle_.get(), bytes.data() + done, chunk, &n, nullptr) == 0)
                return LastErrno();
            if (n == 0)
                return EIO;
            done += n;
        }
        return 0;
    }

    int Flush() override { return FlushFileBuffers(handle_.get()) != 0 ? 0 : LastErrno(); }

    int Close() override { return 0; }

    // Windows keeps one bit of the modes: a file no one may write is
    // read-only.
    int SetMode(std::uint32_t mode) override
    {
        if ((mode & 0222) != 0)
            return 0;
        FILE_BASIC_INFO info{};
        info.FileAttributes = FILE_ATTRIBUTE_READONLY;
        return SetFileInformationByHandle(handle_.get(), FileBasicInfo, &info, sizeof info) != 0
                   ? 0
                   : LastErrno();
    }

  private:
    Handle handle_;
};

class WinFileSystem : public FileSystem
{
  public:
    // There are no unnamed files: the new file is named from the start.
    // The permission bits have no counterpart but the read-only attribute,
    // which SetMode gives once the file is written.
    int CreateTemp(const std::string& dir, std::string_view stem, std::uint32_t, std::string& path,
                   std::unique_ptr<WritableFile>& file) override
    {
        for (int attempt = 0; attempt < detail::kTempNameTries; ++attempt)
        {
            const std::string name = detail::InFolder(dir, TempFileName(stem, tags_.Next()));
            const HANDLE h =
                CreateFileW(Wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE)
            {
                path = name;
                file = std::make_unique<WinFile>(h);
                return 0;
            }
            if (GetLastError() != ERROR_FILE_EXISTS)
                return LastErrno();
        }
        return EEXIST;
    }

    // The folder's part of making the move durable is done by
    // MOVEFILE_WRITE_THROUGH, so SyncDir has nothing left to do.
    int Rename(const std::string& from, const std::string& to) override
    {
        const std::wstring target = Wide(to);
        if (MoveFileExW(Wide(from).c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
            return 0;
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED)
            return ErrnoOf(error);
        // Refused: say "in use" when another program has the target open
        // without letting it be replaced.
        const Handle probe(CreateFileW(target.c_str(), DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.ok() && GetLastError() == ERROR_SHARING_VIOLATION)
            return EBUSY;
        return EACCES;
    }

    int RenameNew(const std::string& from, const std::string& to) override
    {
        if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0)
            return 0;
        return LastErrno();
    }

    int Remove(const std::string& path) override
    {
        return DeleteFileW(Wide(path).c_str()) != 0 ? 0 : LastErrno();
    }

    void SyncDir(const std::string&) override {}

  private:
    detail::TempTags tags_;
};

} // namespace

int FileSystem::Inspect(const std::string& path, ReplaceTarget& target)
{
    if (path.empty())
        return ENOENT;
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        if (const int error = MissingReason(path, GetLastError()); error != ENOENT)
            return error;
        target = {path, detail::ParentDir(path), false, 0, 0, 0, WriteAccess::Allowed};
        return 0;
    }
    std::string current = path;
    DWORD kind = attributes;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    {
        // A link: the file it ends at is the one to replace.
        const Handle end = OpenToLook(path);
        if (!end.ok())
            return LastErrno();
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileInformationByHandle(end.get(), &info) == 0)
            return LastErrno();
        current = FinalPath(end.get());
        if (current.empty())
            return LastErrno();
        kind = info.dwFileAttributes;
    }
    if ((kind & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return EISDIR;
    // The read-only attribute is the owner's wish that the file stay as it is.
    const bool readOnly = (kind & FILE_ATTRIBUTE_READONLY) != 0;
    target = {current,
              detail::ParentDir(current),
              true,
              readOnly ? 0444u : 0666u,
              0,
              0,
              readOnly ? WriteAccess::ReadOnly : WriteAccess::Allowed};
    return 0;
}

int FileSystem::RemoveIfUnused(const std::string& path)
{
    // Opened by nobody else, or not at all: a writer that still has the file
    // keeps it.
    const HANDLE h = CreateFileW(Wide(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? EBUSY : LastErrno();
    CloseHandle(h);
    return 0;
}

int FileSystem::ListFolder(const std::string& dir, std::vector<std::string>& names)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileExW(Wide(detail::InFolder(dir, "*")).c_str(), FindExInfoBasic, &found,
                         FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return LastErrno();
    names.clear();
    do
    {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(Utf8(name));
    } while (FindNextFileW(search, &found) != 0);
    const DWORD error = GetLastError();
    FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : ErrnoOf(error);
}

ReadableFile OpenRegularFile(const std::string& path)
{
    ReadableFile file;
    Handle h(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok())
    {
        file.error = MissingReason(path, GetLastError());
        // A folder cannot be opened as a file at all.
        const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        {
            file.opened = true;
            file.error = EISDIR;
        }
        return file;
    }
    // A pipe, console or printer under that name is no image.
    if (GetFileType(h.get()) != FILE_TYPE_DISK)
    {
        file.opened = true;
        file.error = EINVAL;
        return file;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0)
    {
        file.error = EMFILE;
        return file;
    }
    h.release();
    file.fd = fd;
    return file;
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
    if (GetDiskFreeSpaceExW(Wide(folder).c_str(), &free, nullptr, nullptr) == 0)
        return std::nullopt;
    // The cluster of a common NTFS volume.
    return DiskSpace{free.QuadPart, 4096};
}

int IdentityOf(const ReadableFile& file, FileIdentity& id)
{
    BY_HANDLE_FILE_INFORMATION info{};
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(file.fd));
    if (GetFileInformationByHandle(h, &info) == 0)
        return LastErrno();
    const auto wide = [](DWORD high, DWORD low)
    { return (static_cast<std::uint64_t>(high) << 32) | low; };
    // FILETIME counts 100 ns from 1601; the identity counts ns from 1970.
    constexpr std::int64_t k1601To1970 = 116444736000000000;
    const auto written = static_cast<std::int64_t>(
        wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
    id = {true, info.dwVolumeSerialNumber, wide(info.nFileIndexHigh, info.nFileIndexLow),
          static_cast<std::int64_t>(wide(info.nFileSizeHigh, info.nFileSizeLow)),
          (written - k1601To1970) * 100};
    return 0;
}

} // namespace detail

int ReadAt(const ReadableFile& file, std::int64_t offset, std::span<std::uint8_t> bytes,
           std::size_t& done)
{
    done = 0;
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(file.fd));
    while (done < bytes.size())
    {
        const auto at = static_cast<std::uint64_t>(offset) + done;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD n = 0;
        if (ReadFile(h, bytes.data() + done, chunk, &n, &where) == 0)
        {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return LastErrno();
        }
        if (n == 0)
            break;
        done += n;
    }
    return 0;
}

void CloseFile(ReadableFile& file)
{
    if (file.fd >= 0)
        _close(file.fd);
    file.fd = -1;
}

FileSystem& RealFileSystem()
{
    static WinFileSystem fs;
    return fs;
}

FileSystem& NamedTempFileSystem()
{
    return RealFileSystem();
}

std::string HomeFolder()
{
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    if (profile != nullptr && *profile != L'\0')
        return Utf8(profile);
    return KnownFolder(FOLDERID_Profile);
}

std::string PathKey(std::string_view path)
{
    std::wstring wide = Wide(path);
    CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    std::string key = Utf8(wide);
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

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
    if (folder.size() >= 2 && folder[1] == ':')
        from = 3;
    else if (folder.size() >= 2 && IsPathSeparator(folder[0]) && IsPathSeparator(folder[1]))
    {
        std::size_t separators = 0;
        for (from = 2; from < folder.size() && separators < 2; ++from)
            separators += IsPathSeparator(folder[from]) ? 1 : 0;
    }
    DWORD error = ERROR_SUCCESS;
    for (std::size_t i = from; i <= folder.size(); ++i)
    {
        if (i < folder.size() && !IsPathSeparator(folder[i]))
            continue;
        const std::string partial = folder.substr(0, i);
        if (partial.empty() || IsPathSeparator(partial.back()))
            continue;
        if (CreateDirectoryW(Wide(partial).c_str(), nullptr) != 0)
            continue;
        error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS && StatusOf(partial).kind != FileKind::Folder)
            return ENOTDIR;
    }
    const FileStatus status = StatusOf(folder);
    if (status.kind == FileKind::Folder)
        return 0;
    if (status.kind == FileKind::Missing)
        return error != ERROR_SUCCESS && error != ERROR_ALREADY_EXISTS ? ErrnoOf(error)
                                                                       : status.error;
    return ENOTDIR;
}

std::string ConfigFolder()
{
    return UserFolder(L"APPDATA", FOLDERID_RoamingAppData);
}

std::string StateFolder()
{
    return UserFolder(L"LOCALAPPDATA", FOLDERID_LocalAppData) + "Tarnwick\\";
}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    // argv is in the ANSI code page; the wide command line has every name.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return {argv + (argc > 0 ? 1 : 0), argv + argc};
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return args;
}

void UseBinaryStandardOutput()
{
    for (std::FILE* stream : {stdout, stderr})
    {
        std::fflush(stream);
        _setmode(_fileno(stream), _O_BINARY);
    }
}

} // namespace tarnwick
