// Replacing a file whole, so that a crash or an outside writer never leaves
// it half written.
#pragma once

#include "io/file_system.h"
#include "io/read_file.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarnwick
{

// What a writer read of the file it may replace.
struct OnDisk
{
    int error = 0;                   // errno of reading it; 0 also when there is no file
    FileIdentity id;                 // id.exists false: there was no file
    std::vector<std::uint8_t> bytes; // the whole file (at most kMaxFileBytes)
};

// Reads the file at path (a link followed) whole; EFBIG beyond kMaxFileBytes,
// EISDIR or EINVAL for a folder or anything else that is no regular file.
OnDisk ReadOnDisk(const std::string& path, FileSystem& fs = RealFileSystem());

// Whether now is still what a writer read: the same file, size, time and bytes.
bool SameOnDisk(const OnDisk& read, const OnDisk& now);

// Replaces the file at path by one holding exactly bytes: new file in the
// same folder, written, flushed, named, closed, renamed over the target. Any
// failure leaves an existing target as it was and removes the new file. A
// symbolic link is followed, so the file it names is replaced; an existing
// file keeps its permission bits, owner and group (FileStep::Owner when it
// cannot), and one the user may not write is refused (FileStep::Access).
// Once the replace has succeeded, temporary files of ours that a crash left
// for the same target are removed.
FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                       FileSystem& fs = RealFileSystem());

// The same, for a writer that holds the file's WriteLock and read expected
// of it: just before the rename the file must still be expected, otherwise
// nothing is written (FileStep::Changed). beforeRename, when set, runs once
// the new file is complete and before that last check; an error it returns
// stops the replace with that step.
struct ReplaceHook
{
    virtual ~ReplaceHook() = default;
    virtual FileResult BeforeRename() = 0;
    virtual void Undo() {} // the replace failed after BeforeRename succeeded
};
FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                       const OnDisk& expected, FileSystem& fs = RealFileSystem(),
                       ReplaceHook* hook = nullptr);

// Writes a file that must not exist yet, with the permission bits mode from its
// first moment; EEXIST (FileStep::Rename) when its name is taken, which is
// then left as it was.
FileResult CreateNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::uint32_t mode, FileSystem& fs = RealFileSystem());

} // namespace tarnwick
