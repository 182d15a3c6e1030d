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
            fs.Remove(detail::InFolder(target.dir, name));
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

FileBytes ReadFileBytes(const std::string& path, std::size_t limit)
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
    result.error = detail::FileLength(file, result.length);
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

FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, FileSystem& fs)
{
    ReplaceTarget target;
    if (int error = fs.Inspect(path, target))
        return {FileStep::Inspect, error};

    const std::string_view stem = detail::BaseName(target.path);
    std::string temp; // empty while the new file has no name
    std::unique_ptr<WritableFile> file;
    if (int error = fs.CreateTemp(target.dir, stem, temp, file))
        return {FileStep::Create, error};

    const auto fail = [&](FileStep step, int error)
    {
        file.reset();
        if (!temp.empty())
            fs.Remove(temp);
        return FileResult{step, error};
    };
    if (target.exists)
    {
        if (int error = file->SetMode(target.mode))
            return fail(FileStep::Create, error);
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
    if (int error = fs.Rename(temp, target.path))
        return fail(FileStep::Rename, error);
    fs.SyncDir(target.dir);
    RemoveStaleTemps(fs, target);
    return {};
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
