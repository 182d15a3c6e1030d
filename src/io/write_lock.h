// The exclusive lock every Tarnwick writer of a file holds from before it
// reads what it will replace until the replace is done, so two writers of
// one file run one after the other and the second reads what the first
// wrote. Writers that take no lock are caught by the replace's last look.
#pragma once

#include <cstdint>
#include <string>

namespace tarnwick
{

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
    friend int LockForWrite(const std::string& path, WriteLock& lock);
    // The locked descriptor on POSIX, the held mutex's handle on Windows.
    std::intptr_t fd_ = -1;
};

// Waits until this writer alone holds the lock of the file at path (a link
// followed; the file need not exist yet); 0 or errno. The lock is taken on
// the file itself, or on its folder while there is no file, so no lock file
// is left behind. A thread that already holds the lock of the same file or
// folder gets a share of it instead of waiting for itself.
int LockForWrite(const std::string& path, WriteLock& lock);

} // namespace tarnwick
