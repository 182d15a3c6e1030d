// Reading a file from its start, the same on every system.
#include "io/read_file.h"

#include "io/file_system_parts.h"
#include "io/refusals.h"

#include <algorithm>
#include <array>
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

namespace
{

// Whether reading the regular file at path now gives what file holds: the
// same file, as it was, and the same bytes.
bool ReadsAsBefore(const std::string& path, const FileBytes& file)
{
    ReadableFile now = OpenRegularFile(path);
    if (now.fd < 0)
        return false;
    bool same = now.id == file.id && now.id.size == file.length;
    std::array<std::uint8_t, 16 * 1024> block;
    for (std::size_t at = 0; same && at < file.bytes.size(); at += block.size())
    {
        const std::size_t n = std::min(block.size(), file.bytes.size() - at);
        std::size_t done = 0;
        same = ReadAt(now, static_cast<std::int64_t>(at), std::span(block.data(), n), done) == 0 &&
               done == n && std::equal(block.begin(), block.begin() + n, file.bytes.begin() + at);
    }
    CloseFile(now);
    return same;
}

} // namespace

void ReadFileSettled(const std::string& path, std::size_t limit, FileBytes& into)
{
    detail::ReadInto(path, limit, false, into);
    for (int reads = 1; into.ok(); reads += 2)
    {
        if (ReadsAsBefore(path, into))
            return;
        if (reads + 2 > kReadTries)
        {
            into.error = kFileKeepsChanging;
            into.bytes.clear();
            return;
        }
        detail::ReadInto(path, limit, false, into);
    }
    // A read that failed is taken only when the next one fails the same way.
    into = ReadSettled([&] { return ReadFileBytes(path, limit); });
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
