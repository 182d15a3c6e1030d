// The seam on Windows: new files named from the start, MoveFileEx for the
// rename. Paths are UTF-8 everywhere else and UTF-16 here, at each call;
// files are opened as bytes, never as text.
#include "io/file_system.h"

#include "io/file_system_parts.h"
#include "io/read_file.h"
#include "io/temp_names.h"
#include "io/win32_parts.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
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

// Which file a handle is open on: its volume and its index there; none
// when the system does not say.
struct FileKey
{
    DWORD volume = 0;
    std::uint64_t index = 0;
    bool known = false;
    bool operator==(const FileKey&) const = default;
};

FileKey KeyOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info) == 0)
        return {};
    return {info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
}

class WinFile;

// The new files this process has written and still holds: Windows renames
// nothing over a file that is open, not even for the program that holds it,
// so a rename over one of them, once it is written, lets go of it first
// (a replace that puts the old file back over its own new one).
class OwnFiles
{
  public:
    void Add(WinFile* file)
    {
        const std::lock_guard lock(mutex_);
        files_.push_back(file);
    }
    void Drop(WinFile* file)
    {
        const std::lock_guard lock(mutex_);
        files_.erase(std::remove(files_.begin(), files_.end(), file), files_.end());
    }
    // Closes the handle of a written file of ours at path; whether one was.
    bool LetGo(const std::string& path);

  private:
    std::mutex mutex_;
    std::vector<WinFile*> files_;
};

OwnFiles& Own()
{
    static OwnFiles own;
    return own;
}

// The handle stays open until the writer is done with the file, so the sweep
// of stale temporary files sees it in use until the rename; it lets the file
// be moved, so the rename works while it is open, and written, so that the
// emulator can save into the image at once once the new file is in place.
class WinFile : public WritableFile
{
  public:
    explicit WinFile(HANDLE handle) : handle_(handle), key_(KeyOf(handle)) { Own().Add(this); }
    ~WinFile() override { Own().Drop(this); }
    WinFile(const WinFile&) = delete;
    WinFile& operator=(const WinFile&) = delete;

    // Lets go of a written file that is the one key names.
    bool LetGo(const FileKey& key)
    {
        if (!closed_ || !key_.known || !(key_ == key) || !handle_.ok())
            return false;
        CloseHandle(handle_.release());
        return true;
    }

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

    int Close() override
    {
        closed_ = true;
        return 0;
    }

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
    FileKey key_;
    std::atomic<bool> closed_{false};
};

bool OwnFiles::LetGo(const std::string& path)
{
    const Handle there = OpenToLook(path);
    if (!there.ok())
        return false;
    const FileKey key = KeyOf(there.get());
    if (!key.known)
        return false;
    const std::lock_guard lock(mutex_);
    bool any = false;
    for (WinFile* file : files_)
        any = file->LetGo(key) || any;
    return any;
}

class WinFileSystem : public FileSystem
{
  public:
    void ReadFileSettled(const std::string& path, std::size_t limit, FileBytes& into) override
    {
        tarnwick::ReadFileSettled(path, limit, into);
    }
    // There are no unnamed files: the new file is named from the start.
    // The permission bits have no counterpart but the read-only attribute,
    // which SetMode gives once the file is written.
    int CreateTemp(const std::string& dir, std::string_view stem, std::uint32_t, std::string& path,
                   std::unique_ptr<WritableFile>& file) override
    {
        for (int attempt = 0; attempt < detail::kTempNameTries; ++attempt)
        {
            const std::string name = detail::InFolder(dir, TempFileName(stem, tags_.Next()));
            const HANDLE h = CreateFileW(Wide(name).c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
        const std::wstring source = Wide(from);
        const std::wstring target = Wide(to);
        const auto move = [&]
        {
            return MoveFileExW(source.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        };
        if (move())
            return 0;
        DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && Own().LetGo(to))
        {
            if (move())
                return 0;
            error = GetLastError();
        }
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

namespace
{

// Whether the volume that holds path gives files second names: NTFS does,
// FAT and exFAT do not.
bool VolumeLinks(const std::string& path)
{
    std::wstring root(MAX_PATH + 1, L'\0');
    if (GetVolumePathNameW(Wide(path).c_str(), root.data(), static_cast<DWORD>(root.size())) == 0)
        return true;
    DWORD flags = 0;
    if (GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) == 0)
        return true;
    return (flags & FILE_SUPPORTS_HARD_LINKS) != 0;
}

} // namespace

// A second name for the file being replaced, so that a replace looks at
// what it took out. ENOSYS where the volume has no such names, and the
// replace keeps to the last look.
int FileSystem::HardLink(const std::string& from, const std::string& to)
{
    if (CreateHardLinkW(Wide(to).c_str(), Wide(from).c_str(), nullptr) != 0)
        return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED)
        return ENOSYS;
    // Some systems say only "denied" for a volume without links.
    if (error == ERROR_ACCESS_DENIED && !VolumeLinks(to))
        return ENOSYS;
    return ErrnoOf(error);
}

// Never asked for: no file is kept under a second name here.
int FileSystem::SealFile(const std::string& path, std::uint32_t mode)
{
    (void)path;
    (void)mode;
    return ENOSYS;
}

// Folders keep no notes here.
int FileSystem::ReadFolderNote(const std::string& dir, std::string& note)
{
    (void)dir;
    (void)note;
    return ENOTSUP;
}

int FileSystem::WriteFolderNote(const std::string& dir, const std::string& note)
{
    (void)dir;
    (void)note;
    return ENOTSUP;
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
