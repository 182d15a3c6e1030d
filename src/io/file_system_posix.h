// The seam on any POSIX system, for a system's own file to build on where it
// can do more (unnamed files, an exchange of two names).
#pragma once

#include "io/file_system.h"
#include "io/file_system_parts.h"
#include "io/read_file.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::detail
{

class PosixFile : public WritableFile
{
  public:
    // The file is locked for as long as this writer has it, through a second
    // descriptor that outlives Close, so the sweep of stale temporary files
    // knows it is in use until the rename is done.
    explicit PosixFile(int fd);
    ~PosixFile() override;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    int Write(std::span<const std::uint8_t> bytes) override;
    int Flush() override;
    int Close() override;
    int SetMode(std::uint32_t mode) override;
    int SetOwner(std::uint32_t owner, std::uint32_t group) override;

  protected:
    int fd() const { return fd_; }

  private:
    int fd_;
    int hold_ = -1;
};

// New files are named from the start; a new file's name is taken by a hard
// link, which is as exclusive as a rename that may not replace; there is no
// exchange, so a replace renames. Where links are refused, a new name is
// taken by a rename once it is seen to be free.
class PosixFileSystem : public FileSystem
{
  public:
    int CreateTemp(const std::string& dir, std::string_view stem, std::uint32_t mode,
                   std::string& path, std::unique_ptr<WritableFile>& file) override;
    int Rename(const std::string& from, const std::string& to) override;
    int RenameNew(const std::string& from, const std::string& to) override;
    int Remove(const std::string& path) override;
    void SyncDir(const std::string& dir) override;
    bool MayKeepByLink(const ReplaceTarget& target) override;
    int HardLink(const std::string& from, const std::string& to) override;
    int Hold(const std::string& path, std::unique_ptr<HeldFile>& held) override;
    void ReadFileSettled(const std::string& path, std::size_t limit, FileBytes& into) override
    {
        tarnwick::ReadFileSettled(path, limit, into);
    }
    // Waits, a moment at most, until no one but this writer has the file
    // open on fd open; plain POSIX cannot tell, and returns at once.
    virtual void WaitForOthers(int fd) { (void)fd; }

  protected:
    // link(2): 0 or errno.
    virtual int LinkCall(const std::string& from, const std::string& to);

    TempTags tags_;
};

// The real file system as one that lacks some of its calls, the way exFAT,
// FAT and network file systems do: links refused with linkRefusal (0: they
// work), and without the exchange and the rename that may not replace
// (as renameat2 refuses them there, with EINVAL). No unnamed new files
// either where links are refused.
struct Lacking
{
    int linkRefusal = 0;
    bool exchange = true;
};
std::unique_ptr<FileSystem> FileSystemLacking(Lacking lacking);

} // namespace tarnwick::detail
