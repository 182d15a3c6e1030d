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
class LockWaitingFileSystem : public ForwardingFileSystem
{
  public:
    explicit LockWaitingFileSystem(FileSystem& real) : ForwardingFileSystem(real) {}

    int Lock(const std::string& path, WriteLock& lock, ReplaceTarget& target) override;

    // How often the lock is tried again while the box is up.
    int retryMs = 50;
    std::function<void(QDialog&)> shown;
};

// The one the window writes through.
FileSystem& WindowFileSystem();

} // namespace tarnwick
