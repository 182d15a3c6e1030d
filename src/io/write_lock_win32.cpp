// The write lock on Windows: a named mutex for each file, named after its
// full path as Windows compares paths. No lock file is left behind, the
// thread that holds it may take it again, and a writer that dies frees it.
#include "io/write_lock.h"

#include "io/digest.h"
#include "io/file_status.h"
#include "io/file_system.h"
#include "io/paths.h"
#include "io/refusals.h"
#include "io/win32_parts.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace tarnwick
{
namespace
{

std::wstring MutexName(std::string_view key)
{
    const std::uint64_t hash = Fnv1a(key);
    wchar_t name[64];
    std::swprintf(name, 64, L"Local\\tarnwick-write-%016llx",
                  static_cast<unsigned long long>(hash));
    return name;
}

} // namespace

void WriteLock::Release()
{
    if (fd_ < 0)
        return;
    const auto mutex = reinterpret_cast<HANDLE>(fd_);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    fd_ = -1;
}

int LockForWrite(const std::string& path, WriteLock& lock, FileSystem& fs, ReplaceTarget* found,
                 const LockWait& wait)
{
    lock.Release();
    ReplaceTarget target;
    if (int error = fs.Inspect(path, target))
        return error;
    // A file that is not there yet needs its folder, as on POSIX.
    if (!target.exists)
    {
        const FileStatus folder = fs.Status(target.dir, Links::Follow);
        if (folder.kind != FileKind::Folder)
            return folder.error != 0 ? folder.error : ENOTDIR;
    }
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(PathOf(target.path), ec);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(PathKey(TextOf(full))).c_str());
    if (mutex == nullptr)
        return ENOLCK;
    // A second first, then the word, then the rest of the time allowed.
    constexpr int kTellAfterMs = 1000;
    const bool endless = wait.limitMs < 0;
    const int first = endless ? kTellAfterMs : std::min(wait.limitMs, kTellAfterMs);
    DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(first));
    if (waited == WAIT_TIMEOUT && (endless || wait.limitMs > kTellAfterMs))
    {
        if (wait.waiting)
            wait.waiting(target.dir);
        waited = WaitForSingleObject(
            mutex, endless ? INFINITE : static_cast<DWORD>(wait.limitMs - kTellAfterMs));
    }
    if (waited == WAIT_TIMEOUT)
    {
        CloseHandle(mutex);
        return kLockHeld;
    }
    // Abandoned: its last holder died, and the lock is ours now.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
    {
        CloseHandle(mutex);
        return ENOLCK;
    }
    lock.fd_ = reinterpret_cast<std::intptr_t>(mutex);
    // The mutex is named for the path, which a rename over the file leaves
    // as it is; what the path leads to now is what the writer replaces.
    if (found != nullptr)
    {
        if (int error = fs.Inspect(path, *found))
        {
            lock.Release();
            return error;
        }
        // Windows replaces no file that another program has open: the
        // writer stops here, before any backup is made for it.
        if (found->exists && detail::HeldByAnother(found->path))
        {
            lock.Release();
            return EBUSY;
        }
    }
    return 0;
}

} // namespace tarnwick
