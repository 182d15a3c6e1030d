#include "io/backups.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace tarnwick
{
namespace
{

// Short enough that a temporary file's name holds the whole backup name.
constexpr std::size_t kMaxImageName = 190;
constexpr std::size_t kKeySize = 8;
constexpr std::string_view kEnd = ".sav";
constexpr int kMaxSequence = 999;

bool AllDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view digits)
{
    int n = 0;
    for (char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

std::int64_t Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// FNV-1a, folded to 32 bits: short, and the same on every machine.
std::string KeyOf(std::string_view path)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : path)
    {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 1099511628211ull;
    }
    char text[kKeySize + 1];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>((hash >> 32) ^ hash));
    return text;
}

// Which backups belong to an image: its file name and the key of the file
// the path leads to, so a link and its file share their backups.
struct ImageId
{
    std::string name;
    std::string key;
};

ImageId IdOf(const std::string& path, const ReplaceTarget& target)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path absolute = fs::absolute(PathOf(target.path.empty() ? path : target.path), ec);
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    if (ec)
        resolved = absolute.lexically_normal();
    return {TextOf(resolved.filename()).substr(0, kMaxImageName), KeyOf(PathKey(TextOf(resolved)))};
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && !IsPathSeparator(folder.back()))
        folder += kPathSeparator;
    return folder;
}

struct Listed
{
    BackupName name;
    std::string path;
};

// The image's backups, newest first, from the names in the folder; errno of
// reading the folder, ENOENT counting as empty.
int ListOf(const ImageId& id, const BackupPlace& place, std::vector<Listed>& found,
           std::vector<std::string>& names)
{
    const std::string folder = WithSlash(place.folder);
    if (int error = place.fs.ListFolder(folder, names))
        return error == ENOENT ? 0 : error;
    for (const std::string& entry : names)
    {
        std::optional<BackupName> name = ParseBackupName(entry);
        if (!name || name->image != id.name || name->key != id.key)
            continue;
        std::string path = folder + entry;
        if (StatusOf(path, Links::Keep).kind == FileKind::Regular)
            found.push_back({std::move(*name), std::move(path)});
    }
    std::sort(found.begin(), found.end(),
              [](const Listed& a, const Listed& b)
              {
                  if (a.name.time != b.name.time)
                      return a.name.time > b.name.time;
                  return a.name.sequence > b.name.sequence;
              });
    return 0;
}

// Every backup has a name of its own, so the replace that wrote it finds no
// stale temporary file of the same name: those of this image's backups that
// a crash left are cleared here, among the names in the folder.
void RemoveStaleTemps(const ImageId& id, const BackupPlace& place,
                      const std::vector<std::string>& names)
{
    const std::string folder = WithSlash(place.folder);
    for (const std::string& entry : names)
    {
        const std::optional<std::string_view> stem = TempFileStem(entry);
        if (!stem)
            continue;
        const std::optional<BackupName> name = ParseBackupName(*stem);
        if (name && name->image == id.name && name->key == id.key)
            place.fs.Remove(folder + entry);
    }
}

} // namespace

std::string BackupFolder()
{
    return StateFolder() + "backups" + kPathSeparator;
}

std::string FormatBackupName(const BackupName& name)
{
    const UtcTime utc = UtcOf(name.time);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02dZ.%03d", utc.year, utc.month,
                  utc.day, utc.hour, utc.minute, utc.second, name.sequence);
    return name.image + "." + name.key + "." + stamp + std::string(kEnd);
}

std::optional<BackupName> ParseBackupName(std::string_view text)
{
    // <image>.<key 8>.<date 8>T<time 6>Z.<seq 3>.sav, read from the right.
    constexpr std::size_t kTail = 1 + kKeySize + 1 + 8 + 1 + 6 + 1 + 1 + 3;
    if (!text.ends_with(kEnd))
        return std::nullopt;
    text.remove_suffix(kEnd.size());
    if (text.size() <= kTail)
        return std::nullopt;
    const std::string_view image = text.substr(0, text.size() - kTail);
    const std::string_view tail = text.substr(image.size());
    const std::string_view key = tail.substr(1, kKeySize);
    const std::string_view date = tail.substr(10, 8);
    const std::string_view clock = tail.substr(19, 6);
    const std::string_view sequence = tail.substr(27, 3);
    const bool shaped =
        tail[0] == '.' && tail[9] == '.' && tail[18] == 'T' && tail[25] == 'Z' && tail[26] == '.' &&
        AllDigits(date) && AllDigits(clock) && AllDigits(sequence) &&
        std::all_of(key.begin(), key.end(),
                    [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (!shaped)
        return std::nullopt;

    // A date or time that names no moment (month 13, second 61) is not ours.
    const std::optional<std::int64_t> seconds = SecondsOf(
        {Number(date.substr(0, 4)), Number(date.substr(4, 2)), Number(date.substr(6, 2)),
         Number(clock.substr(0, 2)), Number(clock.substr(2, 2)), Number(clock.substr(4, 2))});
    if (!seconds)
        return std::nullopt;
    return BackupName{std::string(image), std::string(key), *seconds, Number(sequence)};
}

FileBytes ReadWholeImage(const std::string& path)
{
    FileBytes file = ReadFileBytes(path, kMaxBackupBytes);
    if (file.ok() && file.length > static_cast<std::int64_t>(kMaxBackupBytes))
    {
        file.error = EFBIG;
        file.bytes.clear();
    }
    return file;
}

BackupList ListBackups(const std::string& imagePath, const BackupPlace& place)
{
    ReplaceTarget target;
    place.fs.Inspect(imagePath, target);
    std::vector<Listed> found;
    std::vector<std::string> names;
    BackupList list;
    list.error = ListOf(IdOf(imagePath, target), place, found, names);
    for (const Listed& item : found)
        list.backups.push_back(
            {static_cast<int>(list.backups.size()) + 1, item.path, item.name.time});
    return list;
}

BackupResult BackUp(const std::string& imagePath, const BackupPlace& place)
{
    // Anything a save would refuse to replace has nothing to keep; the save
    // itself says why.
    ReplaceTarget target;
    if (place.fs.Inspect(imagePath, target) != 0 || !target.exists)
        return {};

    const FileBytes current = ReadWholeImage(target.path);
    if (current.error != 0)
        return {BackupStatus::Failed, current.error, {}};
    if (int error = MakeFolders(place.folder, FolderAccess::Private))
        return {BackupStatus::Failed, error, {}};

    const ImageId id = IdOf(imagePath, target);
    std::vector<Listed> found;
    std::vector<std::string> names;
    if (int error = ListOf(id, place, found, names))
        return {BackupStatus::Failed, error, {}};

    BackupName name{id.name, id.key, place.clock != nullptr ? place.clock() : Now(), 0};
    if (!found.empty())
    {
        const Listed& newest = found.front();
        const FileBytes kept = ReadWholeImage(newest.path);
        if (kept.error == 0 && kept.bytes == current.bytes)
            return {BackupStatus::Unchanged, 0, newest.path};
        // A clock set back must not sort the new backup below older ones.
        if (newest.name.time >= name.time)
        {
            name.time = newest.name.time;
            name.sequence = newest.name.sequence + 1;
        }
    }
    if (name.sequence > kMaxSequence)
        return {BackupStatus::Failed, EEXIST, {}};

    const std::string path = WithSlash(place.folder) + FormatBackupName(name);
    const FileResult written = ReplaceFile(path, current.bytes, place.fs);
    if (!written.ok())
        return {BackupStatus::Failed, written.error, {}};

    // The new one is the newest: keep it and the kBackupsKept - 1 before it.
    for (std::size_t i = kBackupsKept - 1; i < found.size(); ++i)
        place.fs.Remove(found[i].path);
    RemoveStaleTemps(id, place, names);
    return {BackupStatus::Made, 0, path};
}

} // namespace tarnwick
