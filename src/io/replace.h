// Replacing a file whole, so that a crash or an outside writer never leaves
// it half written.
#pragma once

#include "io/file_system.h"
#include "io/read_file.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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

// Reads the file at path (a link followed) whole, as one save's bytes (below);
// EFBIG beyond kMaxFileBytes,
// EISDIR or EINVAL for a folder or anything else that is no regular file.
OnDisk ReadOnDisk(const std::string& path, FileSystem& fs);

// The same for a target already looked up, such as the one the lock found.
// The file is read until two reads running agree (a write in place half
// done shows in neither its size nor its time), kFileKeepsChanging when
// they never do; a first read that agrees with agreed, an earlier such
// read, needs no second.
OnDisk ReadOnDisk(const ReplaceTarget& target, FileSystem& fs, const OnDisk* agreed = nullptr);

// Whether now is still what a writer read: the same file, size, time and bytes.
bool SameOnDisk(const OnDisk& read, const OnDisk& now);

// Replaces the file at path by one holding exactly bytes: new file in the
// same folder, written, flushed, named, closed, renamed over the target. Any
// failure leaves an existing target as it was and removes the new file. A
// symbolic link is followed, so the file it names is replaced; an existing
// file keeps its permission bits, set after the last write, its owner and
// its group (FileStep::Owner when it cannot), and one the user may not write
// is refused (FileStep::Access).
FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                       FileSystem& fs);

// The same, for a writer that holds the file's WriteLock and read expected
// of it: just before the rename the file must still be expected, otherwise
// nothing is written (FileStep::Changed). beforeRename, when set, runs once
// the new file is complete and before that last check; an error it returns
// stops the replace with that step. target, when given, is the file the path
// led to as the lock found it, not looked up again. The new file takes the
// place of the old by a swap, and what the swap took out is looked at: a file
// written since the last look is swapped back and the replace refused as
// changed. Where the file system cannot swap, the old file gets a second name
// first and is looked at after a plain rename. Nothing is swapped back or
// removed that is not, by its identity, the file it should be; what cannot
// be put back stays under a temporary name, for SweepStaleTemps to keep.
// Placed runs once the new file is in place and what it took out is seen to
// be the file read, before that file's last name beside the target goes;
// false leaves that name for SweepStaleTemps. placed, when given, receives
// which file the new one is, as it was put in place.
struct ReplaceHook
{
    virtual ~ReplaceHook() = default;
    virtual FileResult BeforeRename() = 0;
    virtual void Undo() {} // the replace failed after BeforeRename succeeded
    virtual bool Placed() { return true; }
    // Set before Placed runs: another program still has the file taken out
    // open and may write into it, so it must not be the backup. It then
    // keeps its name beside the target, where the next sweep finds what was
    // written into it.
    bool takenOutOpen = false;
};
FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                       const OnDisk& expected, FileSystem& fs, ReplaceHook* hook = nullptr,
                       const ReplaceTarget* target = nullptr, FileIdentity* placed = nullptr);

// Writes a file that must not exist yet, with the permission bits mode from its
// first moment; EEXIST (FileStep::Rename) when its name is taken, which is
// then left as it was.
FileResult CreateNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::uint32_t mode, FileSystem& fs);

// Gives the file at from a second name in folder dir: a temporary name of
// stem's (TempFileName), so that a crash leaves nothing that passes for
// stem's file; name receives it. 0 or errno, ENOSYS where the file system
// has no second names.
int LinkUnderTempName(FileSystem& fs, const std::string& from, const std::string& dir,
                      std::string_view stem, std::string& name);

// Keeps a file found under a temporary name of the target's that no writer
// holds: true once it is kept elsewhere, so that it may go.
class StaleTempKeeper
{
  public:
    virtual ~StaleTempKeeper() = default;
    virtual bool Keep(const OnDisk& stale) = 0;
};

// Temporary files of ours for target that a writer killed on the way left
// behind: one that holds the bytes the target holds now is removed, and any
// other only once keeper has kept it, since it may be a save the writer took
// out and never put back. A live writer's file is left alone. For a writer
// that holds the target's lock. The folder is read only when its note says
// a writer may have left something: a folder a sweep found clean, where no
// writer has named a file of ours since or the writer's own names are gone
// again, is not read (folders that keep no notes are read every time).
void SweepStaleTemps(FileSystem& fs, const ReplaceTarget& target, StaleTempKeeper* keeper);

} // namespace tarnwick
