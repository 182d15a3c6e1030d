// Reading a file from its start, the same on every system.
#include "io/read_file.h"

#include "io/file_system_parts.h"
#include "io/refusals.h"

#include <algorithm>
#include <cerrno>

namespace tarnwick
{

namespace detail
{

namespace
{

void ReadInto(const std::string& path, std::size_t limit, bool whole, FileBytes& result)
{
    result.error = 0;
    result.opened = false;
    result.length = 0;
    result.id = {};
    ReadableFile file = OpenRegularFile(path);
    if (file.fd < 0)
    {
        result.bytes.clear();
        result.error = file.error;
        result.opened = file.opened;
        return;
    }
    result.opened = true;
    result.id = file.id;
    result.length = result.id.size;
    if (whole && static_cast<std::uint64_t>(result.length) > limit)
        result.error = EFBIG;
    if (result.error == 0)
    {
        // Only bytes the buffer did not hold yet are cleared before the read.
        result.bytes.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(limit, result.length)));
        std::size_t done = 0;
        result.error = ReadAt(file, 0, result.bytes, done);
        // A file that shrank while it was read holds only what was there.
        result.bytes.resize(done);
    }
    else
        result.bytes.clear();
    CloseFile(file);
}

} // namespace

FileBytes ReadBytes(const std::string& path, std::size_t limit, bool whole)
{
    FileBytes result;
    ReadInto(path, limit, whole, result);
    return result;
}

} // namespace detail

namespace
{

// Reads of a file that another program keeps writing before a reader gives
// up on seeing one whole save of it.
constexpr int kReadTries = 20;

bool SameRead(const FileBytes& a, const FileBytes& b)
{
    return a.error == b.error && a.opened == b.opened && a.id == b.id && a.length == b.length &&
           a.bytes == b.bytes;
}

} // namespace

FileBytes ReadSettled(const std::function<FileBytes()>& read,
                      const std::function<bool(const FileBytes&)>& agreesEarlier)
{
    FileBytes file = read();
    if (agreesEarlier && agreesEarlier(file))
        return file;
    for (int attempt = 1; attempt < kReadTries; ++attempt)
    {
        FileBytes again = read();
        if (SameRead(file, again))
            return file;
        file = std::move(again);
    }
    file.error = kFileKeepsChanging;
    file.bytes.clear();
    return file;
}

FileBytes ReadFileBytes(const std::string& path, std::size_t limit)
{
    return detail::ReadBytes(path, limit, false);
}

void ReadFileBytes(const std::string& path, std::size_t limit, FileBytes& into)
{
    detail::ReadInto(path, limit, false, into);
}

} // namespace tarnwick
