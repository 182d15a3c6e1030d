// The exclusive lock every Tarnwick writer of a file holds from before it
// reads what it will replace until the replace is done, so two writers of
// one file run one after the other and the second reads what the first
// wrote. Writers that take no lock are caught by the replace's last look.
#pragma once

#include "io/file_system.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tarnwick
{

// How long a writer waits for a lock that another writer holds before it
// gives up with kLockHeld: limitMs below 0 waits without end, 0 not at all;
// by default long enough for any save of another writer, which takes
// milliseconds, so that one that holds it longer is taken as stuck.
// waiting, when set, is told once, after a second, which folder (or file)
// the writer waits for.
inline constexpr int kDefaultLockWaitMs = 10'000;
struct LockWait
{
    int limitMs = kDefaultLockWaitMs;
    std::function<void(const std::string& held)> waiting;
};
// How every lock of this process waits, unless a writer says otherwise.
void SetLockWait(LockWait wait);
const LockWait& CurrentLockWait();

class WriteLock
{
  public:
    WriteLock() = default;
    ~WriteLock() { Release(); }
    WriteLock(WriteLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    WriteLock& operator=(WriteLock&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool held() const { return fd_ >= 0; }
    void Release();

  private:
    friend int LockForWrite(const std::string& path, WriteLock& lock, FileSystem& fs,
                            ReplaceTarget* target, const LockWait& wait);
    // The locked descriptor on POSIX, the held mutex's handle on Windows.
    std::intptr_t fd_ = -1;
};

// Waits until this writer alone holds the lock of the file at path (a link
// followed; the file need not exist yet); 0 or errno. On POSIX the lock is
// taken on the file's folder, which a rename over the file does not replace,
// so no lock file is left behind and writers of one file wait for each other
// even when another program renames a new file over it between them. A
// thread that already holds the lock of the same folder gets a share of it
// instead of waiting for itself. Every look at the path goes through fs;
// target, when given, receives the file the path leads to as seen under the
// lock.
int LockForWrite(const std::string& path, WriteLock& lock, FileSystem& fs,
                 ReplaceTarget* target = nullptr);
// The same, waiting as wait says rather than as the process does.
int LockForWrite(const std::string& path, WriteLock& lock, FileSystem& fs, ReplaceTarget* target,
                 const LockWait& wait);
// The same through the seam's Lock of the real file system.
int LockForWrite(const std::string& path, WriteLock& lock);

} // namespace tarnwick
