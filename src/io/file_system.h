// The few file operations the writers need, behind a seam so tests can make
// any single step fail.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

// Which step of a replace went wrong; errno-style code beside it.
enum class FileStep
{
    None,
    Inspect, // looking at the target (a folder there, a broken link chain)
    Create,  // creating the new file beside the target
    Write,
    Flush,
    Close,
    Rename,
};

struct FileResult
{
    FileStep failed = FileStep::None;
    int error = 0; // errno value of the failed call, 0 when none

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
};

// The file a replace acts on: the end of any chain of symbolic links.
struct ReplaceTarget
{
    std::string path;       // the file to replace, perhaps not there yet
    std::string dir;        // its folder, where the new file is made
    bool exists = false;    // a file is there now
    std::uint32_t mode = 0; // its permission bits, when it exists
};

class FileSystem
{
  public:
    virtual ~FileSystem() = default;
    // Creates a new, unique file in folder dir; its path is stored in path.
    virtual int CreateTemp(const std::string& dir, std::string& path,
                           std::unique_ptr<WritableFile>& file) = 0;
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    virtual int Remove(const std::string& path) = 0;
    // Makes a finished rename durable; failures here are not reported.
    virtual void SyncDir(const std::string& dir) = 0;
    // Follows symbolic links from path to the file to replace; 0 or errno
    // (EISDIR for a folder, ELOOP for a link cycle). The default looks at
    // the real file system, so a double that wraps it need not override it.
    virtual int Inspect(const std::string& path, ReplaceTarget& target);
};

// The text of a path up to and including its last '/'; "" when it has none.
std::string FolderOf(std::string_view path);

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

    bool ok() const { return error == 0; }
};

// Reads up to limit bytes from the start of the regular file at path.
FileBytes ReadFileBytes(const std::string& path, std::size_t limit);

// The real file system (POSIX).
FileSystem& RealFileSystem();

// Replaces the file at path by one holding exactly bytes: new file in the
// same folder, written, flushed, closed, renamed over the target. Any failure
// leaves an existing target as it was and removes the new file. A symbolic
// link is followed, so the file it names is replaced; an existing file keeps
// its permission bits.
FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                       FileSystem& fs = RealFileSystem());

} // namespace tarnwick
