// The seam's calls that are the same on every system: each passes to the
// file layer's own function for the real file system.
#include "io/file_system.h"

#include "io/file_status.h"
#include "io/file_system_parts.h"
#include "io/read_file.h"
#include "io/write_lock.h"

#include <cerrno>

namespace tarnwick
{

// Gives the file layer's free functions the form of FileSystem methods, so that callers can work
// through an object and ForwardingFileSystem can hand calls on to the one it holds. Reading by
// handle goes through OpenToRead, whose result owns the open file until it is destroyed. Locking
// passes the file system itself along to LockForWrite.
FileBytes FileSystem::ReadFile(const std::string& path, std::size_t limit, bool whole)
{
    return detail::ReadBytes(path, limit, whole);
}

void FileSystem::ReadFileSettled(const std::string& path, std::size_t limit, FileBytes& into)
{
    into = ReadSettled([&] { return ReadFile(path, limit, false); });
}

namespace
{

// Owns the handle it is given and closes it once, which is why it cannot be copied.
class RegularReadingFile : public ReadingFile
{
  public:
    explicit RegularReadingFile(const ReadableFile& file) : file_(file) {}
    ~RegularReadingFile() override { CloseFile(file_); }
    RegularReadingFile(const RegularReadingFile&) = delete;
    RegularReadingFile& operator=(const RegularReadingFile&) = delete;

    int ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes, std::size_t& done) override
    {
        // The namespace is spelled out because the method's own name hides the free function.
        return tarnwick::ReadAt(file_, offset, bytes, done);
    }

  private:
    ReadableFile file_;
};

} // namespace

OpenedFile FileSystem::OpenToRead(const std::string& path)
{
    const ReadableFile file = OpenRegularFile(path);
    OpenedFile opened{file.error, file.opened, file.id, nullptr};
    // When nothing could be opened, file stays null, and error and opened tell the caller why.
    if (file.fd >= 0)
    {
        opened.opened = true;
        opened.file = std::make_unique<RegularReadingFile>(file);
    }
    return opened;
}

int FileSystem::Identify(const std::string& path, FileIdentity& id)
{
    id = {};
    ReadableFile file = OpenRegularFile(path);
    // A file that is not there is no failure: the result is 0 with id left empty. An error met
    // after the file was opened is returned, even ENOENT.
    if (file.fd < 0)
        return !file.opened && file.error == ENOENT ? 0 : file.error;
    id = file.id;
    CloseFile(file);
    return 0;
}

FileStatus FileSystem::Status(const std::string& path, Links links)
{
    return StatusOf(path, links);
}

FileBytes ForwardingFileSystem::ReadFile(const std::string& path, std::size_t limit, bool whole)
{
    return inner_.ReadFile(path, limit, whole);
}

FileStatus ForwardingFileSystem::Status(const std::string& path, Links links)
{
    return inner_.Status(path, links);
}

int FileSystem::MakeFolders(const std::string& folder, FolderAccess access)
{
    // Without the namespace this would call itself without end.
    return tarnwick::MakeFolders(folder, access);
}

int FileSystem::CanCreateFileIn(const std::string& folder, std::size_t size)
{
    return tarnwick::CanCreateFileIn(folder, size);
}

int FileSystem::Lock(const std::string& path, WriteLock& lock, ReplaceTarget& target)
{
    return LockForWrite(path, lock, *this, &target);
}

// For callers with no use for the ReplaceTarget that Lock fills in; it is dropped on return.
int LockForWrite(const std::string& path, WriteLock& lock)
{
    ReplaceTarget target;
    return RealFileSystem().Lock(path, lock, target);
}

} // namespace tarnwick
