// Reading a regular file: opened without blocking, read in place or whole.
#pragma once

#include "io/file_system.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick
{

// No image, backup or settings file is larger; a file beyond it is not read whole.
inline constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

// An image or settings file opened for reading, or why not.
struct ReadableFile
{
    int fd = -1;
    int error = 0;       // errno; EISDIR or EINVAL when it is no regular file
    bool opened = false; // the name was opened, but is no regular file
    FileIdentity id;     // of the file opened, as it was when it was opened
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
// The same into what an earlier read left: its bytes are filled in place, so
// that reading many files of one length clears no buffer and allocates one.
void ReadFileBytes(const std::string& path, std::size_t limit, FileBytes& into);

// A file another program writes in place may be read half written: its time
// changes when the write starts, and its size need not change at all. read
// is called until two reads running agree (or the first agrees with an
// earlier read, as agreesEarlier says), and that read is given back; one
// that never does after a few tries fails with kFileKeepsChanging.
FileBytes ReadSettled(const std::function<FileBytes()>& read,
                      const std::function<bool(const FileBytes&)>& agreesEarlier = {});

// ReadSettled of ReadFileBytes into what an earlier read left: each read
// after the first is compared with the one before as it comes in, a block at
// a time, so that reading many files allocates and copies no more than one
// read of each.
void ReadFileSettled(const std::string& path, std::size_t limit, FileBytes& into);

// Reads into bytes from offset on until they are full or the file ends;
// done receives how many were read. 0 or errno.
int ReadAt(const ReadableFile& file, std::int64_t offset, std::span<std::uint8_t> bytes,
           std::size_t& done);
// Closes a file that OpenRegularFile opened.
void CloseFile(ReadableFile& file);

} // namespace tarnwick
