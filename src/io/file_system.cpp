// The file contract's parts that are the same on every system: temporary
// names, paths, the replace and the sweep after it, whole-file reads, times.
#include "io/file_system.h"

#include "io/file_system_parts.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace tarnwick
{
namespace
{

constexpr std::size_t kTempTagSize = 8;
constexpr std::string_view kTempMark = ".tarnwick-";
constexpr std::string_view kTempEnd = ".tmp";
// Longest file name the common file systems take.
constexpr std::size_t kMaxName = 255;
// How much of the target's name a temporary file's name holds.
constexpr std::size_t kStemRoom = kMaxName - 1 - kTempMark.size() - kTempTagSize - kTempEnd.size();

std::size_t LastSeparator(std::string_view path)
{
    for (std::size_t i = path.size(); i > 0; --i)
    {
        if (IsPathSeparator(path[i - 1]))
            return i - 1;
    }
    return std::string_view::npos;
}

// Temporary files of ours for the same target that a crash left behind.
void RemoveStaleTemps(FileSystem& fs, const ReplaceTarget& target)
{
    std::vector<std::string> names;
    if (fs.ListFolder(target.dir, names) != 0)
        return;
    const std::string_view stem = detail::BaseName(target.path);
    for (const std::string& name : names)
    {
        if (IsTempFileOf(name, stem))
            fs.RemoveIfUnused(detail::InFolder(target.dir, name));
    }
}

} // namespace

namespace detail
{

std::string ParentDir(const std::string& path)
{
    std::string folder = FolderOf(path);
    if (folder.empty())
        return ".";
    // A root ("/", "C:\") keeps its separator.
    if (folder.size() > 1 && !(folder.size() == 3 && folder[1] == ':'))
        folder.pop_back();
    return folder;
}

std::string InFolder(const std::string& dir, const std::string& name)
{
    return (dir.empty() || IsPathSeparator(dir.back()) ? dir : dir + kPathSeparator) + name;
}

std::string_view BaseName(std::string_view path)
{
    const std::size_t separator = LastSeparator(path);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string TempTags::Next()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string tag;
    for (std::size_t i = 0; i < kTempTagSize; ++i)
        tag += kLetters[pick(random_)];
    return tag;
}

} // namespace detail

std::string FolderOf(std::string_view path)
{
    const std::size_t separator = LastSeparator(path);
    return separator == std::string_view::npos ? std::string()
                                               : std::string(path.substr(0, separator + 1));
}

bool IsPathSeparator(char c)
{
    return c == '/' || c == kPathSeparator;
}

std::filesystem::path PathOf(std::string_view path)
{
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string TextOf(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

namespace
{

// whole: a file longer than limit is not read at all (EFBIG).
FileBytes ReadBytes(const std::string& path, std::size_t limit, bool whole)
{
    FileBytes result;
    ReadableFile file = OpenRegularFile(path);
    if (file.fd < 0)
    {
        result.error = file.error;
        result.opened = file.opened;
        return result;
    }
    result.opened = true;
    result.error = detail::IdentityOf(file, result.id);
    result.length = result.id.size;
    if (result.error == 0 && whole && static_cast<std::uint64_t>(result.length) > limit)
        result.error = EFBIG;
    if (result.error == 0)
    {
        result.bytes.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(limit, result.length)));
        std::size_t done = 0;
        result.error = ReadAt(file, 0, result.bytes, done);
        // A file that shrank while it was read holds only what was there.
        result.bytes.resize(done);
    }
    CloseFile(file);
    return result;
}

} // namespace

FileBytes ReadFileBytes(const std::string& path, std::size_t limit)
{
    return ReadBytes(path, limit, false);
}

std::int64_t LengthOf(const ReadableFile& file)
{
    FileIdentity id;
    return detail::IdentityOf(file, id) == 0 ? id.size : -1;
}

int CanCreateFileIn(const std::string& folder, std::size_t size)
{
    std::string nearest =
        folder.empty() || IsPathSeparator(folder.back()) ? folder : folder + kPathSeparator;
    const auto at = [&] { return nearest.empty() ? std::string(".") : nearest; };
    FileStatus status = StatusOf(at());
    bool exists = true;
    while (status.kind == FileKind::Missing)
    {
        if (status.error != ENOENT || nearest.empty())
            return status.error;
        exists = false;
        nearest.pop_back();
        nearest = FolderOf(nearest);
        status = StatusOf(at());
    }
    if (status.kind != FileKind::Folder)
        return ENOTDIR;
    if (int error = detail::CanCreateIn(at()))
        return error;
    if (const std::optional<detail::DiskSpace> space = detail::SpaceOf(at()))
    {
        // Folders still to be made take a block each.
        if (space->free < size + (exists ? 0 : 3 * space->block))
            return ENOSPC;
    }
    return 0;
}

std::string TempFileName(std::string_view stem, std::string_view tag)
{
    std::string name = ".";
    name += stem.substr(0, kStemRoom);
    name += kTempMark;
    name += tag;
    name += kTempEnd;
    return name;
}

std::optional<std::string_view> TempFileStem(std::string_view name)
{
    const std::size_t around = 1 + kTempMark.size() + kTempTagSize + kTempEnd.size();
    if (name.size() <= around || name.front() != '.' || !name.ends_with(kTempEnd))
        return std::nullopt;
    const std::string_view tail = name.substr(name.size() - (around - 1));
    const std::string_view tag = tail.substr(kTempMark.size(), kTempTagSize);
    const bool ours =
        tail.starts_with(kTempMark) &&
        std::all_of(tag.begin(), tag.end(),
                    [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'); });
    if (!ours)
        return std::nullopt;
    return name.substr(1, name.size() - around);
}

bool IsTempFileOf(std::string_view name, std::string_view stem)
{
    return TempFileStem(name) == stem.substr(0, kStemRoom);
}

OnDisk ReadOnDisk(const std::string& path, FileSystem& fs)
{
    OnDisk disk;
    ReplaceTarget target;
    if (int error = fs.Inspect(path, target))
    {
        disk.error = error;
        return disk;
    }
    if (!target.exists)
        return disk;
    FileBytes file = ReadBytes(target.path, kMaxFileBytes, true);
    if (!file.opened && file.error == ENOENT)
        return disk; // gone since it was looked at: there is no file now
    disk.error = file.error;
    disk.id = file.id;
    if (disk.error == 0)
        disk.bytes = std::move(file.bytes);
    return disk;
}

bool SameOnDisk(const OnDisk& read, const OnDisk& now)
{
    return read.error == now.error && read.id == now.id && read.bytes == now.bytes;
}

namespace
{

enum class Placing
{
    Replace, // over whatever file the path leads to
    New,     // only where no file is named so
};

struct WriteJob
{
    Placing placing = Placing::Replace;
    std::uint32_t newMode = 0666; // a file made where there was none; the umask applies
    const OnDisk* expected = nullptr;
    ReplaceHook* hook = nullptr;
};

struct Placed
{
    FileResult result;
    bool keepTemp = false; // the temporary name holds another writer's file: leave it
};

// Puts the new file temp where the writer read expected. A swap rather than a
// rename, so that what it replaces is looked at once more: a writer that takes
// no lock and saved between the last look and the swap gets its file back.
Placed PlaceChecked(FileSystem& fs, const std::string& temp, const std::string& target,
                    const OnDisk& expected)
{
    if (!expected.id.exists)
    {
        // There was no file: one that has come since is not ours to replace.
        const int error = fs.RenameNew(temp, target);
        if (error == EEXIST)
            return {{FileStep::Changed, 0}};
        return {{error != 0 ? FileStep::Rename : FileStep::None, error}};
    }
    const int swapped = fs.Exchange(temp, target);
    if (swapped == ENOSYS || swapped == EOPNOTSUPP)
    {
        const int error = fs.Rename(temp, target);
        return {{error != 0 ? FileStep::Rename : FileStep::None, error}};
    }
    if (swapped != 0)
        return {{FileStep::Rename, swapped}};
    // temp now names the file that was replaced.
    if (SameOnDisk(expected, ReadOnDisk(temp, fs)))
    {
        fs.Remove(temp);
        return {};
    }
    if (fs.Exchange(temp, target) == 0 || fs.Rename(temp, target) == 0)
        return {{FileStep::Changed, 0}}; // temp is the new file again, to be removed
    return {{FileStep::Changed, 0}, true};
}

FileResult WriteFileAt(const std::string& path, std::span<const std::uint8_t> bytes, FileSystem& fs,
                       const WriteJob& job)
{
    ReplaceTarget target;
    if (job.placing == Placing::New)
    {
        // Never followed: a link under a new file's name is someone else's.
        target = {path, detail::ParentDir(path), false, 0, 0, 0, WriteAccess::Allowed};
    }
    else
    {
        if (int error = fs.Inspect(path, target))
            return {FileStep::Inspect, error};
        if (target.exists && target.access != WriteAccess::Allowed)
            return {FileStep::Access, EACCES, target.access};
        if (job.expected != nullptr && job.expected->error != 0)
            return {FileStep::Inspect, job.expected->error};
    }

    const std::string_view stem = detail::BaseName(target.path);
    // Never more open than the file it replaces, even before it has its mode.
    const std::uint32_t firstMode = target.exists ? (target.mode & 0600) : job.newMode;
    std::string temp; // empty while the new file has no name
    std::unique_ptr<WritableFile> file;
    if (int error = fs.CreateTemp(target.dir, stem, firstMode, temp, file))
        return {FileStep::Create, error};

    bool hookDone = false;
    const auto fail = [&](FileStep step, int error)
    {
        if (hookDone)
            job.hook->Undo();
        file.reset();
        if (!temp.empty())
            fs.Remove(temp);
        return FileResult{step, error};
    };
    if (target.exists)
    {
        // The owner first: a change of owner clears the set-id bits.
        if (int error = file->SetOwner(target.owner, target.group))
            return fail(FileStep::Owner, error);
        if (int error = file->SetMode(target.mode))
            return fail(FileStep::Owner, error);
    }
    if (int error = file->Write(bytes))
        return fail(FileStep::Write, error);
    if (int error = file->Flush())
        return fail(FileStep::Flush, error);
    if (temp.empty())
    {
        if (int error = file->Link(target.dir, stem, temp))
            return fail(FileStep::Link, error);
    }
    if (int error = file->Close())
        return fail(FileStep::Close, error);
    if (job.hook != nullptr)
    {
        const FileResult before = job.hook->BeforeRename();
        if (!before.ok())
            return fail(before.failed, before.error);
        hookDone = true;
    }
    // The last look, as close to the rename as it can be: a writer that takes
    // no lock may have replaced the file since it was read.
    if (job.expected != nullptr && !SameOnDisk(*job.expected, ReadOnDisk(path, fs)))
        return fail(FileStep::Changed, 0);
    if (job.placing == Placing::New)
    {
        if (int error = fs.RenameNew(temp, target.path))
            return fail(FileStep::Rename, error);
    }
    else if (job.expected != nullptr)
    {
        const Placed placed = PlaceChecked(fs, temp, target.path, *job.expected);
        if (placed.keepTemp)
            temp.clear();
        if (!placed.result.ok())
            return fail(placed.result.failed, placed.result.error);
    }
    else if (int error = fs.Rename(temp, target.path))
        return fail(FileStep::Rename, error);
    fs.SyncDir(target.dir);
    if (job.placing == Placing::Replace)
        RemoveStaleTemps(fs, target);
    return {};
}

} // namespace

FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, FileSystem& fs)
{
    return WriteFileAt(path, bytes, fs, {});
}

FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                       const OnDisk& expected, FileSystem& fs, ReplaceHook* hook)
{
    return WriteFileAt(path, bytes, fs, {Placing::Replace, 0666, &expected, hook});
}

FileResult CreateNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::uint32_t mode, FileSystem& fs)
{
    return WriteFileAt(path, bytes, fs, {Placing::New, mode, nullptr, nullptr});
}

UtcTime UtcOf(std::int64_t seconds)
{
    using namespace std::chrono;
    const sys_seconds moment{std::chrono::seconds(seconds)};
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss clock{moment - day};
    return {static_cast<int>(date.year()),
            static_cast<int>(unsigned(date.month())),
            static_cast<int>(unsigned(date.day())),
            static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.seconds().count())};
}

std::optional<std::int64_t> SecondsOf(const UtcTime& time)
{
    using namespace std::chrono;
    const year_month_day date{year(time.year), month(static_cast<unsigned>(time.month)),
                              day(static_cast<unsigned>(time.day))};
    const bool inDay = time.hour >= 0 && time.hour < 24 && time.minute >= 0 && time.minute < 60 &&
                       time.second >= 0 && time.second < 60;
    if (!date.ok() || !inDay || time.month < 1 || time.day < 1)
        return std::nullopt;
    const sys_seconds moment = sys_days(date) + hours(time.hour) + minutes(time.minute) +
                               std::chrono::seconds(time.second);
    return moment.time_since_epoch().count();
}

} // namespace tarnwick
