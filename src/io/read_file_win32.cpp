// Reading files on Windows, as bytes.
#include "io/read_file.h"

#include "io/file_system_parts.h"
#include "io/win32_parts.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace tarnwick
{

using namespace detail;

namespace
{

// Which file an open handle is, its size and time; 0 or errno.
int IdentityOf(HANDLE h, FileIdentity& id)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info) == 0)
        return LastErrno();
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301.
    const auto wide = [](DWORD high, DWORD low)
    { return (static_cast<std::uint64_t>(high) << 32) | low; };
    // FILETIME counts 100 ns from 1601; the identity counts ns from 1970.
    constexpr std::int64_t k1601To1970 = 116444736000000000;
    const auto written = static_cast<std::int64_t>(
        wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
    // The epoch is subtracted before the multiplication, as a present-day FILETIME times 100 would
    // overflow 64 signed bits. 10000000 ticks past 1970 become 1000000000 ns, one second.
    id = {true, info.dwVolumeSerialNumber, wide(info.nFileIndexHigh, info.nFileIndexLow),
          static_cast<std::int64_t>(wide(info.nFileSizeHigh, info.nFileSizeLow)),
          (written - k1601To1970) * 100};
    return 0;
}

} // namespace

ReadableFile OpenRegularFile(const std::string& path)
{
    ReadableFile file;
    // All three kinds of sharing are granted, so that other programs can write, rename or delete
    // the file while it is open here.
    Handle h(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok())
    {
        // The error is taken before the attributes are asked for, since that call may replace it.
        file.error = MissingReason(path, GetLastError());
        // A folder cannot be opened as a file at all.
        const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
        // The invalid value has every bit set, so the folder bit alone would make a missing name
        // look like a folder.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        {
            file.opened = true;
            file.error = EISDIR;
        }
        return file;
    }
    // A pipe, console or printer under that name is no image.
    if (GetFileType(h.get()) != FILE_TYPE_DISK)
    {
        file.opened = true;
        file.error = EINVAL;
        return file;
    }
    if (const int error = IdentityOf(h.get(), file.id); error != 0)
    {
        file.opened = true;
        file.error = error;
        return file;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0)
    {
        file.error = EMFILE;
        return file;
    }
    // The descriptor owns the handle from here on, and _close closes both; left in h, it would be
    // closed twice.
    h.release();
    file.fd = fd;
    return file;
}

int ReadAt(const ReadableFile& file, std::int64_t offset, std::span<std::uint8_t> bytes,
           std::size_t& done)
{
    done = 0;
    // Borrowed from the descriptor, so it is not closed here.
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(file.fd));
    while (done < bytes.size())
    {
        const auto at = static_cast<std::uint64_t>(offset) + done;
        // The offset travels with each call, so the read does not depend on where an earlier one
        // left the file position.
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        // ReadFile counts in 32 bits, so a larger span is read in pieces of at most 1 GiB: 3 GiB
        // takes at least three rounds.
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD n = 0;
        if (ReadFile(h, bytes.data() + done, chunk, &n, &where) == 0)
        {
            // With an offset given, a read starting at the end of the file fails with this error
            // instead of giving 0 bytes. Both mean the end, and done tells how far it got.
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return LastErrno();
        }
        if (n == 0)
            break;
        done += n;
    }
    return 0;
}

void CloseFile(ReadableFile& file)
{
    if (file.fd >= 0)
        _close(file.fd);
    // A second close then finds no descriptor and does nothing, rather than closing a number that
    // may have been reused.
    file.fd = -1;
}

} // namespace tarnwick
