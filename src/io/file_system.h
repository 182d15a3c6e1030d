// The few file operations the writers need, behind a seam so tests can make
// any single step fail.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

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
    // Makes a finished rename durable; failures here are not reported.
    virtual void SyncDir(const std::string& dir) = 0;
    // Follows symbolic links from path to the file to replace; 0 or errno
    // (EISDIR for a folder, ELOOP for a link cycle). The default looks at
    // the real file system, so a double that wraps it need not override it.
    virtual int Inspect(const std::string& path, ReplaceTarget& target);
    // The names in folder dir, "." and ".." left out; 0 or errno.
    virtual int ListFolder(const std::string& dir, std::vector<std::string>& names);
};

// Our temporary files are named ".<stem>.tarnwick-<8 letters or digits>.tmp"
// beside the file stem names, so that a stale one left by a crash is known to
// be ours and that file's. A long stem is cut so the name still fits.
std::string TempFileName(std::string_view stem, std::string_view tag);
bool IsTempFileOf(std::string_view name, std::string_view stem);
// The stem a temporary file of ours was made for, as cut; none for any other name.
std::optional<std::string_view> TempFileStem(std::string_view name);

// The text of a path up to and including its last '/'; "" when it has none.
std::string FolderOf(std::string_view path);

// The separator this system's paths are written with; on Windows '/' is
// taken as one as well.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif
bool IsPathSeparator(char c);

// Paths are UTF-8 text everywhere in the program; these cross to and from
// std::filesystem without the system's code page in between.
std::filesystem::path PathOf(std::string_view path);
std::string TextOf(const std::filesystem::path& path);
// The text by which two absolute paths name the same file: the path itself,
// or on Windows, whose file names ignore case, the path in lower case.
std::string PathKey(std::string_view path);

// What a path names.
enum class FileKind
{
    Missing,
    Regular,
    Folder,
    Other, // a pipe, socket, device, or on Windows a hidden or system file
};

enum class Links
{
    Follow, // what the link leads to
    Keep,   // the link itself, which counts as Other
};

struct FileStatus
{
    FileKind kind = FileKind::Missing;
    int error = 0;     // errno of looking; ENOENT when Missing
    bool mine = false; // this user owns it (on Windows, any file that is there)
};

FileStatus StatusOf(const std::string& path, Links links = Links::Follow);

enum class FolderAccess
{
    Shared,  // as the user's defaults allow
    Private, // for the user alone
};

// Makes folder and any folders above it that are missing; 0 or errno
// (ENOTDIR when something other than a folder has the name).
int MakeFolders(const std::string& folder, FolderAccess access);

// The folder the user's settings files live in, ending in a separator:
// $XDG_CONFIG_HOME when it is absolute, else ~/.config/; on Windows
// %APPDATA%.
std::string ConfigFolder();
// This program's own folder for what it keeps between runs, ending in a
// separator: $XDG_STATE_HOME/tarnwick/ when the variable is absolute, else
// ~/.local/state/tarnwick/; on Windows %LOCALAPPDATA%\Tarnwick\.
std::string StateFolder();

// A moment in UTC, as written in names and shown to the user.
struct UtcTime
{
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

UtcTime UtcOf(std::int64_t seconds); // seconds since 1970
// Seconds since 1970; none for a time that names no moment (month 13,
// February 30, second 60).
std::optional<std::int64_t> SecondsOf(const UtcTime& time);

// An image or settings file opened for reading, or why not.
struct ReadableFile
{
    int fd = -1;
    int error = 0;       // errno; EISDIR or EINVAL when it is no regular file
    bool opened = false; // the name was opened, but is no regular file
};

// Opens an existing regular file for reading. Non-blocking, so a pipe under
// that name cannot hang the window; a folder, pipe or device is refused.
ReadableFile OpenRegularFile(const std::string& path);

// The first bytes of an existing regular file and its whole length.
struct FileBytes
{
    int error = 0;                   // errno of the failed call; 0 when read
    bool opened = false;             // the name was opened, so a failure is one of reading
    std::vector<std::uint8_t> bytes; // at most the limit asked for
    std::int64_t length = 0;         // of the whole file
    FileIdentity id;                 // of the file opened, as it was before it was read

    bool ok() const { return error == 0; }
};

// Reads up to limit bytes from the start of the regular file at path.
FileBytes ReadFileBytes(const std::string& path, std::size_t limit);

// Reads into bytes from offset on until they are full or the file ends;
// done receives how many were read. 0 or errno.
int ReadAt(const ReadableFile& file, std::int64_t offset, std::span<std::uint8_t> bytes,
           std::size_t& done);
// The length of a file that OpenRegularFile opened; -1 when it cannot be learnt.
std::int64_t LengthOf(const ReadableFile& file);
// Closes a file that OpenRegularFile opened.
void CloseFile(ReadableFile& file);

// The program's arguments after its name, as UTF-8. On Windows they come
// from the wide command line, since argv holds them in the ANSI code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Standard output and error take bytes as they are: on Windows no "\n"
// becomes "\r\n".
void UseBinaryStandardOutput();

// The real file system. On POSIX new files are made unnamed where the file
// system can, so a crash while writing leaves nothing behind; Windows names
// them from the start.
FileSystem& RealFileSystem();
// The same, always with named temporary files, as on a file system that
// cannot make unnamed ones.
FileSystem& NamedTempFileSystem();

// 0 when a file of size bytes could be made in folder now, or in the folders
// that would be made above it where it is missing; else the errno that
// making it would most likely meet. Nothing is made.
int CanCreateFileIn(const std::string& folder, std::size_t size);

// The user's home folder: $HOME, else the password database's entry; on
// Windows %USERPROFILE%, else the profile's known folder.
std::string HomeFolder();

// No image, backup or settings file is larger; a file beyond it is not read whole.
inline constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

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
