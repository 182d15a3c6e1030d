// How long writers wait for each other, the same on every system.
#include "io/write_lock.h"

#include <utility>

namespace tarnwick
{
namespace
{

LockWait& ProcessWait()
{
    static LockWait wait;
    return wait;
}

} // namespace

void SetLockWait(LockWait wait)
{
    ProcessWait() = std::move(wait);
}

const LockWait& CurrentLockWait()
{
    return ProcessWait();
}

int LockForWrite(const std::string& path, WriteLock& lock, FileSystem& fs, ReplaceTarget* target)
{
    return LockForWrite(path, lock, fs, target, CurrentLockWait());
}

} // namespace tarnwick
