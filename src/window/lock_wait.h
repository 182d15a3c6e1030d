// The window's file system: the real one, except that a lock another
// program holds is waited for without holding up the window.
#pragma once

#include "io/file_system.h"

#include <functional>

class QDialog;

namespace tarnwick
{

// While another program holds the lock a write needs, a box says so with a
// Cancel, and the window goes on painting and answering; once the lock is
// free the write goes on by itself. Cancel gives up (kLockWaitCancelled).
// shown, when set, is told the box that is shown, so a test can answer it.
class LockWaitingFileSystem : public FileSystem
{
  public:
    explicit LockWaitingFileSystem(FileSystem& real = RealFileSystem()) : real_(real) {}

    int CreateTemp(const std::string& dir, std::string_view stem, std::uint32_t mode,
                   std::string& path, std::unique_ptr<WritableFile>& file) override
    {
        return real_.CreateTemp(dir, stem, mode, path, file);
    }
    int Rename(const std::string& from, const std::string& to) override
    {
        return real_.Rename(from, to);
    }
    int RenameNew(const std::string& from, const std::string& to) override
    {
        return real_.RenameNew(from, to);
    }
    int Exchange(const std::string& a, const std::string& b) override
    {
        return real_.Exchange(a, b);
    }
    int Remove(const std::string& path) override { return real_.Remove(path); }
    void SyncDir(const std::string& dir) override { real_.SyncDir(dir); }
    int HardLink(const std::string& from, const std::string& to) override
    {
        return real_.HardLink(from, to);
    }
    bool MayKeepByLink(const ReplaceTarget& target) override { return real_.MayKeepByLink(target); }
    void WaitUntilClosed(const std::string& path) override { real_.WaitUntilClosed(path); }
    int Hold(const std::string& path, std::unique_ptr<HeldFile>& held) override
    {
        return real_.Hold(path, held);
    }

    int Lock(const std::string& path, WriteLock& lock, ReplaceTarget& target) override;

    // How often the lock is tried again while the box is up.
    int retryMs = 50;
    std::function<void(QDialog&)> shown;

  private:
    FileSystem& real_;
};

// The one the window writes through.
FileSystem& WindowFileSystem();

} // namespace tarnwick
