// The seam on Windows: new files named from the start, MoveFileEx for the
// rename. Paths are UTF-8 everywhere else and UTF-16 here, at each call;
// files are opened as bytes, never as text.
#include "io/file_system.h"

#include "io/file_system_parts.h"
#include "io/temp_names.h"
#include "io/win32_parts.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace tarnwick
{

using namespace detail;

namespace
{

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
        // Refused: say "in use" when another program has the target open,
        // which Windows refuses even to a holder that shares deleting.
        if (HeldByAnother(to))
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

bool FileSystem::InUse(const std::string& path)
{
    // A writer that still has the file open shares it with no one.
    const HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(h);
    return false;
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
    // A file under the folder's name is ENOTDIR, as on POSIX, not "no such folder".
    if (search == INVALID_HANDLE_VALUE)
        return MissingReason(detail::InFolder(dir, "*"), GetLastError());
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

// The check after a rename by a second name is not taken here: whether a
// save written in place through the second name shows in its identity is not
// known for every Windows file system, so the last look stays the guard.
int FileSystem::HardLink(const std::string& from, const std::string& to)
{
    (void)from;
    (void)to;
    return ENOSYS;
}

// Never asked for: no file is kept under a second name here.
int FileSystem::SealFile(const std::string& path, std::uint32_t mode)
{
    (void)path;
    (void)mode;
    return ENOSYS;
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

} // namespace tarnwick
