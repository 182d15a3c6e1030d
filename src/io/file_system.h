// The few file operations the writers need, behind a seam so tests can make
// any single step fail.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

// Defined beside the parts of the file layer that make them.
struct FileBytes;  // io/read_file.h
struct FileStatus; // io/file_status.h
enum class Links;
enum class FolderAccess;
class WriteLock; // io/write_lock.h

// Which file a path names and when it last changed.
struct FileIdentity
{
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Whether this user may write an existing file. Root is judged by the file's
// permission bits, so root does not write over a file its owner made
// read-only.
enum class WriteAccess
{
    Allowed,
    ReadOnly, // the user's own file (or root) without write permission
    NotYours, // another user's file that this user may not write
};

// Which step of a replace went wrong; errno-style code beside it.
enum class FileStep
{
    None,
    Inspect, // looking at the target (a folder there, a broken link chain)
    Access,  // the user may not write the target (FileResult::access says why)
    Create,  // creating the new file beside the target
    Owner,   // the new file could not take the target's owner, group or mode
    Write,
    Flush,
    Link, // giving an unnamed new file its temporary name
    Close,
    Changed, // the target is no longer what the writer read; nothing written
    Rename,  // EEXIST when a new file's name was taken meanwhile
};

struct FileResult
{
    FileStep failed = FileStep::None;
    int error = 0;                             // errno value of the failed call, 0 when none
    WriteAccess access = WriteAccess::Allowed; // for FileStep::Access

    bool ok() const { return failed == FileStep::None; }
};

// An open file being written. Close is explicit so its failure is seen.
class WritableFile
{
  public:
    virtual ~WritableFile() = default;
    virtual int Write(std::span<const std::uint8_t> bytes) = 0; // 0 or errno
    virtual int Flush() = 0;                                    // data on disk
    virtual int Close() = 0;
    // Gives the new file the permission bits of the file it replaces. A file
    // system without permission bits may leave this as it is.
    virtual int SetMode(std::uint32_t mode)
    {
        (void)mode;
        return 0;
    }
    // Gives the new file the owner and group of the file it replaces.
    virtual int SetOwner(std::uint32_t owner, std::uint32_t group)
    {
        (void)owner;
        (void)group;
        return 0;
    }
    // Gives a file made without a name a temporary name in dir, beside the
    // target stem names; path receives it. Only a file that CreateTemp left
    // unnamed is linked.
    virtual int Link(const std::string& dir, std::string_view stem, std::string& path)
    {
        (void)dir;
        (void)stem;
        (void)path;
        return EINVAL;
    }
};

// The file a replace acts on: the end of any chain of symbolic links.
struct ReplaceTarget
{
    std::string path;       // the file to replace, perhaps not there yet
    std::string dir;        // its folder, where the new file is made
    bool exists = false;    // a file is there now
    std::uint32_t mode = 0; // its permission bits, when it exists
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    WriteAccess access = WriteAccess::Allowed;
};

// A file this writer holds open, so that it can still be read once its
// name is gone: on a file system without second names, the file a replace
// takes out.
class HeldFile
{
  public:
    virtual ~HeldFile() = default;
    // Its bytes now, up to limit, and its identity.
    virtual FileBytes Read(std::size_t limit) = 0;
    // As FileSystem::WaitUntilClosed, for this file.
    virtual void WaitUntilClosed() {}
};

// A regular file open to be read a part at a time, so that a file of any
// length is looked at without being held whole.
class ReadingFile
{
  public:
    virtual ~ReadingFile() = default;
    // Reads into bytes from offset on until they are full or the file ends;
    // done receives how many were read. 0 or errno.
    virtual int ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes, std::size_t& done) = 0;
};

// A file opened for reading, or why not.
struct OpenedFile
{
    int error = 0;                     // errno; EISDIR or EINVAL when it is no regular file
    bool opened = false;               // the name was opened, so a failure is one of reading
    FileIdentity id;                   // of the file opened, as it was when it was opened
    std::unique_ptr<ReadingFile> file; // set when error is 0
};

class FileSystem
{
  public:
    virtual ~FileSystem() = default;
    // Creates a new file in folder dir that is to replace the file named stem
    // there, with at most the permission bits mode from its first moment.
    // Where the file system allows, the file has no name until it is linked,
    // and path stays empty; otherwise path receives its temporary name
    // (TempFileName). The file is held by this writer until it is destroyed,
    // so RemoveIfUnused leaves it alone.
    virtual int CreateTemp(const std::string& dir, std::string_view stem, std::uint32_t mode,
                           std::string& path, std::unique_ptr<WritableFile>& file) = 0;
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    // Renames from to to only when no file is named to; EEXIST otherwise.
    virtual int RenameNew(const std::string& from, const std::string& to) = 0;
    // Swaps the files named a and b in one step; ENOSYS where the system
    // cannot, and a replace renames instead.
    virtual int Exchange(const std::string& a, const std::string& b)
    {
        (void)a;
        (void)b;
        return ENOSYS;
    }
    virtual int Remove(const std::string& path) = 0;
    // Removes a temporary file of ours unless a live writer holds it (EBUSY).
    virtual int RemoveIfUnused(const std::string& path);
    // Whether a live writer holds the temporary file at path.
    virtual bool InUse(const std::string& path);
    // Makes a finished rename durable; failures here are not reported.
    virtual void SyncDir(const std::string& dir) = 0;
    // Follows symbolic links from path to the file to replace; 0 or errno
    // (EISDIR for a folder, ELOOP for a link cycle). The default looks at
    // the real file system, so a double that wraps it need not override it.
    virtual int Inspect(const std::string& path, ReplaceTarget& target);
    // The names in folder dir, "." and ".." left out; 0 or errno.
    virtual int ListFolder(const std::string& dir, std::vector<std::string>& names);

    // Every other call a write makes also passes here, so that a test sees
    // and counts them all. The defaults are the real file system's, and the
    // lock's own looks at the path go through Inspect.

    // Up to limit bytes from the start of the regular file at path; whole: a
    // file longer than limit is not read at all (EFBIG).
    virtual FileBytes ReadFile(const std::string& path, std::size_t limit, bool whole);
    // Up to limit bytes of path, read until two reads agree (ReadSettled), into
    // what an earlier read left. The default reads through ReadFile; the real
    // file systems compare as they read, allocating nothing per file.
    virtual void ReadFileSettled(const std::string& path, std::size_t limit, FileBytes& into);
    // Opens the existing regular file at path to be read a part at a time.
    virtual OpenedFile OpenToRead(const std::string& path);
    // Which file path names now, a link followed, without reading it; 0 with
    // id.exists false when there is none, or errno.
    virtual int Identify(const std::string& path, FileIdentity& id);
    virtual FileStatus Status(const std::string& path, Links links);
    // Makes folder and the folders above it that are missing; 0 or errno.
    virtual int MakeFolders(const std::string& folder, FolderAccess access);
    // 0 when a file of size bytes could be made in folder now; else errno.
    virtual int CanCreateFileIn(const std::string& folder, std::size_t size);
    // Waits until this writer alone holds the write lock of path; target
    // receives the file the path leads to, looked at under the lock.
    virtual int Lock(const std::string& path, WriteLock& lock, ReplaceTarget& target);
    // Gives the file named from the second name to; EEXIST when to is
    // taken, ENOSYS where the file system has no such links.
    virtual int HardLink(const std::string& from, const std::string& to);
    // Whether the file target names may be kept, once it is replaced, under
    // a second name rather than as a copy: a file of this user's with no
    // other name, where the system gives files second names. A file system
    // that cannot say copies.
    virtual bool MayKeepByLink(const ReplaceTarget& target)
    {
        (void)target;
        return false;
    }
    // Waits, a moment at most, until no other program has the file at path
    // open, so that a write through a handle it opened before the file was
    // replaced has landed when the file is looked at. Where the system
    // cannot tell, it returns at once.
    virtual void WaitUntilClosed(const std::string& path) { (void)path; }
    // Whether another program has the file at path open now, so that it may
    // still write into it through that handle; false where the system
    // cannot tell.
    virtual bool OpenElsewhere(const std::string& path)
    {
        (void)path;
        return false;
    }
    // Opens the file at path to be held; ENOSYS where the system cannot
    // hold a file without keeping it from being replaced.
    virtual int Hold(const std::string& path, std::unique_ptr<HeldFile>& held)
    {
        (void)path;
        (void)held;
        return ENOSYS;
    }
    // Gives the file at path the permission bits mode and flushes it to disk:
    // a replaced file kept as it is, under a second name; 0 or errno.
    virtual int SealFile(const std::string& path, std::uint32_t mode);
    // A short note of ours kept on folder dir itself (an extended attribute,
    // so no file is added to the folder); note receives it, 0 or errno
    // (ENODATA when there is none, ENOTSUP where the folder keeps none).
    virtual int ReadFolderNote(const std::string& dir, std::string& note);
    virtual int WriteFolderNote(const std::string& dir, const std::string& note);
};

// A file system that passes every call on to another: a base for one that
// changes a few calls and leaves the rest as they are.
class ForwardingFileSystem : public FileSystem
{
  public:
    explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

    int CreateTemp(const std::string& dir, std::string_view stem, std::uint32_t mode,
                   std::string& path, std::unique_ptr<WritableFile>& file) override
    {
        return inner_.CreateTemp(dir, stem, mode, path, file);
    }
    int Rename(const std::string& from, const std::string& to) override
    {
        return inner_.Rename(from, to);
    }
    int RenameNew(const std::string& from, const std::string& to) override
    {
        return inner_.RenameNew(from, to);
    }
    int Exchange(const std::string& a, const std::string& b) override
    {
        return inner_.Exchange(a, b);
    }
    int Remove(const std::string& path) override { return inner_.Remove(path); }
    int RemoveIfUnused(const std::string& path) override { return inner_.RemoveIfUnused(path); }
    bool InUse(const std::string& path) override { return inner_.InUse(path); }
    void SyncDir(const std::string& dir) override { inner_.SyncDir(dir); }
    int Inspect(const std::string& path, ReplaceTarget& target) override
    {
        return inner_.Inspect(path, target);
    }
    int ListFolder(const std::string& dir, std::vector<std::string>& names) override
    {
        return inner_.ListFolder(dir, names);
    }
    FileBytes ReadFile(const std::string& path, std::size_t limit, bool whole) override;
    OpenedFile OpenToRead(const std::string& path) override { return inner_.OpenToRead(path); }
    int Identify(const std::string& path, FileIdentity& id) override
    {
        return inner_.Identify(path, id);
    }
    FileStatus Status(const std::string& path, Links links) override;
    int MakeFolders(const std::string& folder, FolderAccess access) override
    {
        return inner_.MakeFolders(folder, access);
    }
    int CanCreateFileIn(const std::string& folder, std::size_t size) override
    {
        return inner_.CanCreateFileIn(folder, size);
    }
    int Lock(const std::string& path, WriteLock& lock, ReplaceTarget& target) override
    {
        return inner_.Lock(path, lock, target);
    }
    int HardLink(const std::string& from, const std::string& to) override
    {
        return inner_.HardLink(from, to);
    }
    bool MayKeepByLink(const ReplaceTarget& target) override
    {
        return inner_.MayKeepByLink(target);
    }
    void WaitUntilClosed(const std::string& path) override { inner_.WaitUntilClosed(path); }
    bool OpenElsewhere(const std::string& path) override { return inner_.OpenElsewhere(path); }
    int Hold(const std::string& path, std::unique_ptr<HeldFile>& held) override
    {
        return inner_.Hold(path, held);
    }
    int SealFile(const std::string& path, std::uint32_t mode) override
    {
        return inner_.SealFile(path, mode);
    }
    int ReadFolderNote(const std::string& dir, std::string& note) override
    {
        return inner_.ReadFolderNote(dir, note);
    }
    int WriteFolderNote(const std::string& dir, const std::string& note) override
    {
        return inner_.WriteFolderNote(dir, note);
    }

  protected:
    FileSystem& inner_;
};

// The real file system. On POSIX new files are made unnamed where the file
// system can, so a crash while writing leaves nothing behind; Windows names
// them from the start.
FileSystem& RealFileSystem();
// The same, always with named temporary files, as on a file system that
// cannot make unnamed ones.
FileSystem& NamedTempFileSystem();

} // namespace tarnwick
