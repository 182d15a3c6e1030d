#include "image/backups.h"

#include "io/digest.h"
#include "io/file_status.h"
#include "io/file_system.h"
#include "io/paths.h"
#include "io/read_file.h"
#include "io/refusals.h"
#include "io/replace.h"
#include "io/temp_names.h"
#include "io/user_folders.h"
#include "io/utc_time.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <utility>

namespace tarnwick
{
namespace
{

// Short enough that a temporary file's name holds nearly every backup name
// whole; one it cuts still begins with the image's name and key.
constexpr std::size_t kMaxImageName = 190;
constexpr std::size_t kKeySize = 16;
constexpr std::size_t kOldKeySize = 8;
constexpr std::size_t kSequenceDigits = 3;
constexpr std::string_view kEnd = ".sav";
// Before kEnd in the name of a backup kept from a file found under a
// temporary name.
constexpr std::string_view kFound = ".found";
// Names taken by other writers in one second before a backup gives up.
constexpr int kNameTries = 1000;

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

std::string KeyOf(std::string_view path)
{
    char text[kKeySize + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Fnv1a(path)));
    return text;
}

// What a backup's record says: "<length> <digest in 16 hex digits>".
std::string RecordText(const BackupRecord& record)
{
    char text[48];
    std::snprintf(text, sizeof text, "%lld %016llx\n", static_cast<long long>(record.length),
                  static_cast<unsigned long long>(record.digest));
    return text;
}

std::optional<BackupRecord> ParseRecord(const std::string& text)
{
    long long length = -1;
    unsigned long long digest = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%lld %16llx\n%n", &length, &digest, &used) != 2 || length < 0 ||
        static_cast<std::size_t>(used) != text.size())
        return std::nullopt;
    return BackupRecord{length, digest};
}

// Records what the backup at path holds, in a note on the file itself, so
// that the folder holds no file but the backups and a record moves and goes
// with its backup. A record lost in a crash, or where files keep no notes,
// leaves a backup that lists as those made before records were kept.
void WriteRecord(const std::string& path, std::span<const std::uint8_t> bytes, FileSystem& fs)
{
    fs.WriteFolderNote(path, RecordText(RecordOf(bytes)));
}

bool IsHexKey(std::string_view key)
{
    return std::all_of(key.begin(), key.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// File names as the image's file system compares them: on Windows without
// case, so the backups made under each spelling of one name are one history.
bool SameFileName(std::string_view a, std::string_view b)
{
    return PathKey(a) == PathKey(b);
}

// Which backups belong to an image: its file name and the key of the file
// the path leads to, so a link and its file share their backups.
struct ImageId : BackupOwner
{
    bool Owns(const BackupName& backup) const
    {
        return SameFileName(backup.image, name) && (backup.key == key || backup.key == oldKey);
    }
    // A backup of another image of the same name whose old key is this
    // image's: the old key's backups may then be either image's.
    bool SharesOldKey(const BackupName& backup) const
    {
        return SameFileName(backup.image, name) && backup.key.size() == kKeySize &&
               backup.key != key && FoldedKey(backup.key) == oldKey;
    }

    // The key of backups made before, which a new key of the same path
    // folds to: the same hash in 32 bits, which collides among a few ten
    // thousand folders.
    static std::string FoldedKey(const std::string& key)
    {
        const std::uint64_t hash = std::strtoull(key.c_str(), nullptr, 16);
        char text[kOldKeySize + 1];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>((hash >> 32) ^ hash));
        return text;
    }
};

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && !IsPathSeparator(folder.back()))
        folder += kPathSeparator;
    return folder;
}

ImageId IdOf(const std::string& path, const ReplaceTarget& target, const BackupPlace& place)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path absolute = fs::absolute(PathOf(target.path.empty() ? path : target.path), ec);
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    if (ec)
        resolved = absolute.lexically_normal();
    const std::string key = PathKey(TextOf(resolved));
    ImageId id;
    id.name = TextOf(resolved.filename()).substr(0, kMaxImageName);
    id.key = KeyOf(key);
    id.oldKey = ImageId::FoldedKey(id.key);
    // The image's own folder: its file name and key, as its backups begin.
    id.folder = WithSlash(place.folder) + id.name + "." + id.key + kPathSeparator;
    return id;
}

// The image's id as owner gives it, or as the path leads to its file now.
ImageId IdFor(const std::string& path, const ReplaceTarget* target, const BackupOwner* owner,
              const BackupPlace& place)
{
    if (owner != nullptr)
    {
        ImageId id;
        static_cast<BackupOwner&>(id) = *owner;
        return id;
    }
    ReplaceTarget found;
    if (target == nullptr)
        place.fs.Inspect(path, found);
    return IdOf(path, target != nullptr ? *target : found, place);
}

// A file of ours: a plain file of this user's, so one that another user put
// under a backup's name in a shared folder is neither restored nor removed.
bool IsOurFile(const std::string& path, FileSystem& fs)
{
    const FileStatus status = fs.Status(path, Links::Keep);
    return status.kind == FileKind::Regular && status.mine;
}

struct Listed
{
    BackupName name;
    std::string path;
    bool oldKey = false; // named with the key of before
};

// The image's backups among names, the entries of folder; whether another
// image of the same name shares the old key goes to oldKeyShared.
void Collect(const ImageId& id, const std::string& folder, const std::vector<std::string>& names,
             FileSystem& fs, std::vector<Listed>& found, bool* oldKeyShared = nullptr)
{
    for (const std::string& entry : names)
    {
        std::optional<BackupName> name = ParseBackupName(entry);
        if (name && oldKeyShared != nullptr && id.SharesOldKey(*name))
            *oldKeyShared = true;
        if (!name || !id.Owns(*name))
            continue;
        std::string path = folder + entry;
        const bool old = name->key != id.key;
        if (IsOurFile(path, fs))
            found.push_back({std::move(*name), std::move(path), old});
    }
}

void NewestFirst(std::vector<Listed>& found)
{
    std::sort(found.begin(), found.end(),
              [](const Listed& a, const Listed& b)
              {
                  if (a.name.time != b.name.time)
                      return a.name.time > b.name.time;
                  return a.name.sequence > b.name.sequence;
              });
}

// Another image's folder, of the same file name, whose key folds to this
// image's old key: that image may share the old key's backups.
bool SharesOldKeyByFolder(const ImageId& id, std::string_view entry)
{
    if (entry.size() != id.name.size() + 1 + kKeySize ||
        !SameFileName(entry.substr(0, id.name.size()), id.name) || entry[id.name.size()] != '.')
        return false;
    const std::string key(entry.substr(id.name.size() + 1));
    return IsHexKey(key) && key != id.key && ImageId::FoldedKey(key) == id.oldKey;
}

// Every backup has a name of its own, so the replace that wrote it finds no
// stale temporary file of the same name: those of this image's backups that
// a crash left in folder are cleared here, among the names in it.
void RemoveStaleTemps(const ImageId& id, const std::string& folder,
                      const std::vector<std::string>& names, FileSystem& fs)
{
    for (const std::string& entry : names)
    {
        const std::optional<std::string_view> stem = TempFileStem(entry);
        if (!stem)
            continue;
        const std::optional<BackupName> name = ParseBackupName(*stem);
        // A backup name too long for a temporary name is cut there, after
        // the image's name and key.
        const auto cutOf = [&](const std::string& key)
        { return !name && stem->starts_with(id.name + "." + key + "."); };
        if ((name && id.Owns(*name)) || cutOf(id.key) || cutOf(id.oldKey))
            fs.RemoveIfUnused(folder + entry);
    }
}

// The backups made before each image had its folder lie in the backup folder
// itself, among those of every other image. The first save to look for them
// reads the folder once and writes down the names of those and of their
// crashed copies' temporary files, in lists in a folder of its own, each
// name in the list that its image's name falls to; later first saves read
// their image's list rather than every name in the backup folder. The
// folder is there only once its lists are whole, and is empty where there
// was nothing to write down. A backup that comes into the backup folder
// after the lists (one copied there by hand, say) is not moved, but is still
// listed and restored from there, as one with the old key is. A list that is
// not the user's own is not read. Where a crash loses the folder, the next
// first save reads the backup folder again, so only the lists are flushed.
constexpr std::string_view kFlatMark = "flat-backups";
constexpr std::string_view kFlatMarkMade = "flat-backups.new";
constexpr std::uint64_t kFlatLists = 64;
constexpr std::size_t kMaxFlatList = std::size_t{256} << 20;

// The name a flat entry is for: a temporary file's stem, else its own.
std::string FlatStem(std::string_view entry)
{
    const std::optional<std::string_view> stem = TempFileStem(entry);
    return PathKey(stem ? *stem : entry);
}

// The list numbered list, in the folder mark.
std::string FlatListOf(const std::string& mark, std::uint64_t list)
{
    char text[16];
    std::snprintf(text, sizeof text, "list.%02x", static_cast<unsigned>(list));
    return mark + kPathSeparator + text;
}

// The number of the list that names the backups of the image named image.
std::uint64_t FlatListFor(std::string_view image)
{
    return Fnv1a(PathKey(image)) % kFlatLists;
}

// Writes down the flat entries among names, the whole backup folder's.
// Nothing is written where a name could not be read back as one line.
void WriteFlatList(const std::string& top, const std::vector<std::string>& names, FileSystem& fs)
{
    std::vector<std::vector<std::uint8_t>> lists(kFlatLists);
    bool any = false;
    for (const std::string& entry : names)
    {
        if (entry.find('\n') != std::string::npos)
            return;
        const std::optional<std::string_view> stem = TempFileStem(entry);
        const std::optional<BackupName> name = ParseBackupName(stem ? *stem : entry);
        if (!stem && !name)
            continue;
        any = true;
        // A temporary name cut short names no image whole: it goes in every list.
        for (std::uint64_t list = 0; list < kFlatLists; ++list)
        {
            if (!name || FlatListFor(name->image) == list)
            {
                lists[list].insert(lists[list].end(), entry.begin(), entry.end());
                lists[list].push_back('\n');
            }
        }
    }
    const std::string mark = top + std::string(kFlatMark);
    if (!any)
    {
        fs.MakeFolders(mark, FolderAccess::Private);
        return;
    }
    // A save killed while writing them left the folder unnamed; each list
    // in it is whole.
    const std::string made = top + std::string(kFlatMarkMade);
    if (fs.MakeFolders(made, FolderAccess::Private) != 0)
        return;
    for (std::uint64_t list = 0; list < kFlatLists; ++list)
    {
        if (lists[list].empty())
            continue;
        const FileResult written = CreateNewFile(FlatListOf(made, list), lists[list], 0600, fs);
        if (!written.ok() && !(written.failed == FileStep::Rename && written.error == EEXIST))
            return;
    }
    fs.RenameNew(made, mark);
}

// The entries written down whose names are for the image's backups; false
// when nothing of the user's is written down.
bool FlatEntriesOf(const ImageId& id, const std::string& top, FileSystem& fs,
                   std::vector<std::string>& entries)
{
    const std::string mark = top + std::string(kFlatMark);
    const FileStatus status = fs.Status(mark, Links::Keep);
    if (status.kind != FileKind::Folder || !status.mine)
        return false;
    const std::string path = FlatListOf(mark, FlatListFor(id.name));
    const FileBytes list = fs.ReadFile(path, kMaxFlatList, true);
    if (list.error == ENOENT && !list.opened)
        return true;
    if (!list.ok() || !IsOurFile(path, fs))
        return false;
    const std::string_view text(reinterpret_cast<const char*>(list.bytes.data()),
                                list.bytes.size());
    const std::string prefix = PathKey(id.name + ".");
    for (std::size_t at = 0; at < text.size();)
    {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view entry = text.substr(at, end - at);
        if (FlatStem(entry).starts_with(prefix))
            entries.emplace_back(entry);
        at = end + 1;
    }
    return true;
}

// The image's backups made before each image had its folder move into its
// folder, to be pruned there, when the folder holds none: once, as it is
// made, and then by no save that finds a backup in it. Those named with the
// old key stay, since they may be another image's as well. A folder made
// now finds them written down; one emptied since it was made, by hand or by
// a save killed before its first backup, reads the whole backup folder.
void MoveFlatBackups(const ImageId& id, const BackupPlace& place, const std::string& own,
                     bool fresh, std::vector<Listed>& found)
{
    const std::string top = WithSlash(place.folder);
    std::vector<std::string> names;
    if (!fresh || !FlatEntriesOf(id, top, place.fs, names))
    {
        names.clear();
        if (place.fs.ListFolder(top, names) != 0)
            return;
        if (fresh)
            WriteFlatList(top, names, place.fs);
    }
    RemoveStaleTemps(id, top, names, place.fs);
    std::vector<Listed> flat;
    Collect(id, top, names, place.fs, flat);
    for (Listed& item : flat)
    {
        if (item.oldKey)
            continue;
        std::string moved = own + FormatBackupName(item.name);
        if (place.fs.RenameNew(item.path, moved) == 0)
            found.push_back({std::move(item.name), std::move(moved), false});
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
    return name.image + "." + name.key + "." + stamp + std::string(name.found ? kFound : "") +
           std::string(kEnd);
}

std::optional<BackupName> ParseBackupName(std::string_view text)
{
    // <image>.<key 16 or 8>.<date 8>T<time 6>Z.<seq 3 or more>.sav, read from the right.
    if (!text.ends_with(kEnd))
        return std::nullopt;
    text.remove_suffix(kEnd.size());
    const bool found = text.ends_with(kFound);
    if (found)
        text.remove_suffix(kFound.size());
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view sequence = text.substr(dot + 1);
    // Nine digits still fit an int.
    if (!AllDigits(sequence) || sequence.size() < kSequenceDigits || sequence.size() > 9)
        return std::nullopt;
    text = text.substr(0, dot);
    constexpr std::size_t kStamp = 8 + 1 + 6 + 1;
    if (text.size() < kStamp + 1)
        return std::nullopt;
    const std::string_view stamp = text.substr(text.size() - kStamp);
    const std::string_view date = stamp.substr(0, 8);
    const std::string_view clock = stamp.substr(9, 6);
    if (stamp[8] != 'T' || stamp[15] != 'Z' || !AllDigits(date) || !AllDigits(clock))
        return std::nullopt;
    text.remove_suffix(kStamp);
    if (!text.ends_with('.'))
        return std::nullopt;
    text.remove_suffix(1);
    std::string_view key;
    for (std::size_t size : {kKeySize, kOldKeySize})
    {
        if (text.size() > size + 1 && text[text.size() - size - 1] == '.' &&
            IsHexKey(text.substr(text.size() - size)))
        {
            key = text.substr(text.size() - size);
            break;
        }
    }
    if (key.empty())
        return std::nullopt;
    const std::string_view image = text.substr(0, text.size() - key.size() - 1);

    // A date or time that names no moment (month 13, second 61) is not ours.
    const std::optional<std::int64_t> seconds = SecondsOf(
        {Number(date.substr(0, 4)), Number(date.substr(4, 2)), Number(date.substr(6, 2)),
         Number(clock.substr(0, 2)), Number(clock.substr(2, 2)), Number(clock.substr(4, 2))});
    if (!seconds)
        return std::nullopt;
    return BackupName{std::string(image), std::string(key), *seconds, Number(sequence), found};
}

FileBytes ReadWholeImage(const std::string& path, FileSystem& fs)
{
    FileBytes file = fs.ReadFile(path, kMaxBackupBytes, false);
    if (file.ok() && file.length > static_cast<std::int64_t>(kMaxBackupBytes))
    {
        file.error = EFBIG;
        file.bytes.clear();
    }
    return file;
}

BackupOwner BackupOwnerOf(const std::string& imagePath, const ReplaceTarget& target,
                          const BackupPlace& place)
{
    return IdOf(imagePath, target, place);
}

std::string ImageBackupFolder(const std::string& imagePath, const BackupPlace& place)
{
    return IdFor(imagePath, nullptr, nullptr, place).folder;
}

namespace
{

// An image moved to another folder has a key of its own, and no backups
// under it yet: those made under its old path, in a folder of another key
// for the same file name, are its own when one of them holds the image's
// bytes now (a save of the same entries, or a restore). Otherwise the
// folders that hold any go to elsewhere, to be named. names are the entries
// of the backup folder.
void FindMovedBackups(const ImageId& id, const std::string& imagePath, const BackupPlace& place,
                      const std::vector<std::string>& names, std::vector<Listed>& found,
                      std::vector<std::string>& elsewhere)
{
    std::optional<FileBytes> now;
    const std::string top = WithSlash(place.folder);
    for (const std::string& entry : names)
    {
        if (entry.size() != id.name.size() + 1 + kKeySize ||
            !SameFileName(entry.substr(0, id.name.size()), id.name) || entry[id.name.size()] != '.')
            continue;
        ImageId before = id;
        before.key = entry.substr(id.name.size() + 1);
        if (before.key == id.key || !IsHexKey(before.key))
            continue;
        before.oldKey = ImageId::FoldedKey(before.key);
        before.folder = top + entry + kPathSeparator;
        std::vector<std::string> inside;
        if (place.fs.ListFolder(before.folder, inside) != 0)
            continue;
        std::vector<Listed> theirs;
        Collect(before, before.folder, inside, place.fs, theirs);
        if (theirs.empty())
            continue;
        if (!now)
            now = ReadWholeImage(imagePath, place.fs);
        const bool matches =
            now->ok() && std::any_of(theirs.begin(), theirs.end(),
                                     [&](const Listed& item)
                                     {
                                         const FileBytes held = ReadWholeImage(item.path, place.fs);
                                         return held.ok() && held.bytes == now->bytes;
                                     });
        if (matches)
        {
            found = std::move(theirs);
            elsewhere.clear();
            return;
        }
        elsewhere.push_back(before.folder);
    }
    std::sort(elsewhere.begin(), elsewhere.end());
}

} // namespace

BackupRecord RecordOf(std::span<const std::uint8_t> bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {static_cast<std::int64_t>(bytes.size()), Fnv1a(text)};
}

bool StillAsKept(const Backup& backup, std::span<const std::uint8_t> bytes)
{
    return !backup.record || *backup.record == RecordOf(bytes);
}

BackupList ListBackups(const std::string& imagePath, const BackupPlace& place)
{
    const ImageId id = IdFor(imagePath, nullptr, nullptr, place);
    std::vector<Listed> found;
    std::vector<std::string> names;
    BackupList list;
    bool shared = false;
    const std::string& own = id.folder;
    if (int error = place.fs.ListFolder(own, names); error == 0)
        Collect(id, own, names, place.fs, found);
    else if (error != ENOENT)
        list.error = error;
    // Backups made before each image had its folder, and the other images'
    // folders that may share the old key.
    const std::string top = WithSlash(place.folder);
    if (int error = place.fs.ListFolder(top, names); error == 0)
    {
        Collect(id, top, names, place.fs, found, &shared);
        for (const std::string& entry : names)
            shared = shared || SharesOldKeyByFolder(id, entry);
        if (found.empty() && list.error == 0)
            FindMovedBackups(id, imagePath, place, names, found, list.elsewhere);
    }
    else if (error != ENOENT && list.error == 0)
        list.error = error;
    NewestFirst(found);
    // The paths are moved, not copied: thousands of backups are listed at once.
    list.backups.reserve(found.size());
    for (Listed& item : found)
    {
        Backup backup{static_cast<int>(list.backups.size()) + 1, std::move(item.path),
                      item.name.time, item.oldKey && shared, std::nullopt};
        // Only the image's own folder's backups were made with records.
        std::string text;
        if (backup.path.starts_with(own) && place.fs.ReadFolderNote(backup.path, text) == 0)
            backup.record = ParseRecord(text);
        list.backups.push_back(std::move(backup));
    }
    return list;
}

namespace
{

// The backups beyond those kept, oldest last in found: only those named with
// the image's own key, since an old key may be another image's as well. Those
// kept from files found under temporary names are counted apart, so that
// however many there are, the backups of the user's saves stay; and one that
// holds the same bytes as a backup that stays adds nothing, and goes.
void PruneFound(const std::vector<Listed>& found, const BackupPlace& place)
{
    std::size_t saves = 0;
    std::vector<const Listed*> left;
    std::vector<const Listed*> staying;
    for (const Listed& item : found)
    {
        if (item.oldKey)
            continue;
        const std::optional<BackupName> name =
            ParseBackupName(TextOf(PathOf(item.path).filename()));
        if (name && name->found)
            left.push_back(&item);
        else if (++saves > static_cast<std::size_t>(kBackupsKept))
            place.fs.Remove(item.path);
        else
            staying.push_back(&item);
    }
    if (left.empty())
        return;
    std::vector<std::vector<std::uint8_t>> held;
    for (const Listed* item : staying)
    {
        FileBytes file = ReadWholeImage(item->path, place.fs);
        if (file.ok())
            held.push_back(std::move(file.bytes));
    }
    std::size_t kept = 0;
    for (const Listed* item : left)
    {
        FileBytes file = ReadWholeImage(item->path, place.fs);
        const bool copy =
            file.ok() && std::find(held.begin(), held.end(), file.bytes) != held.end();
        if (copy || ++kept > static_cast<std::size_t>(kBackupsKept))
            place.fs.Remove(item->path);
        else if (file.ok())
            held.push_back(std::move(file.bytes));
    }
}

} // namespace

namespace
{

// The listed backups, the one made first when there is one.
void ListInto(BackupResult& result, const std::vector<Listed>& found)
{
    for (const Listed& item : found)
        result.listed.push_back({item.path, item.oldKey});
}

// kept, copied under name or the next free sequence in folder; the name
// taken goes to path. 0 or errno.
int CopyAs(BackupName name, const std::string& folder, const OnDisk& kept, std::uint32_t mode,
           FileSystem& fs, std::string& path)
{
    for (int attempt = 0; attempt < kNameTries; ++attempt, ++name.sequence)
    {
        path = folder + FormatBackupName(name);
        const FileResult written = CreateNewFile(path, kept.bytes, mode, fs);
        if (written.ok())
            return 0;
        // Another writer's backup, or a file that is not ours, has that name.
        if (written.failed != FileStep::Rename || written.error != EEXIST)
            return written.error;
    }
    return EEXIST;
}

// The second name of the file target names, for a backup under name: only
// while it is the file read as kept. Empty where it cannot be had.
std::string LinkedName(const ReplaceTarget& target, const std::string& folder,
                       const BackupName& name, const OnDisk& kept, FileSystem& fs)
{
    std::string linked;
    if (LinkUnderTempName(fs, target.path, folder, FormatBackupName(name), linked) != 0)
        return {};
    FileIdentity id;
    if (fs.Identify(linked, id) == 0 && id == kept.id)
        return linked;
    fs.Remove(linked);
    return {};
}

} // namespace

BackupResult BackUp(const std::string& imagePath, const OnDisk& kept, const BackupPlace& place,
                    const ReplaceTarget* resolved, Keeping keeping, const BackupOwner* owner)
{
    if (kept.error != 0)
        return {BackupStatus::Failed, kept.error, {}, {}, 0600, {}};
    if (!kept.id.exists)
        return {};
    // The image's own access, but never more than its owner's.
    ReplaceTarget target;
    if (resolved != nullptr)
        target = *resolved;
    else
        place.fs.Inspect(imagePath, target);
    const std::uint32_t mode = target.exists ? (target.mode & 0600) : 0600;
    const ImageId id = IdFor(imagePath, &target, owner, place);
    const std::string& own = id.folder;
    // Made now, the image's folder holds nothing to list; the image's
    // backups from before each image had a folder move into it.
    const bool fresh = place.fs.Status(own, Links::Keep).kind == FileKind::Missing;
    // Both must be the user's alone: the backup folder, or another user
    // could move the image's folder away and put one of theirs in its place;
    // and so must the folders above it, for the same reason.
    if (int error = FolderChainError(place.folder))
        return {BackupStatus::Failed, error, {}, {}, mode, {}};
    for (const std::string& folder : {place.folder, own})
    {
        if (int error = place.fs.MakeFolders(folder, FolderAccess::Private))
            return {BackupStatus::Failed, error, {}, {}, mode, {}};
    }

    std::vector<Listed> found;
    if (!fresh)
    {
        std::vector<std::string> names;
        if (int error = place.fs.ListFolder(own, names))
            return {BackupStatus::Failed, error, {}, {}, mode, {}};
        Collect(id, own, names, place.fs, found);
        RemoveStaleTemps(id, own, names, place.fs);
    }
    // An image's folder emptied since it was made is looked at as a new one.
    if (found.empty())
        MoveFlatBackups(id, place, own, fresh, found);
    NewestFirst(found);

    BackupName name{id.name, id.key, place.clock != nullptr ? place.clock() : Now(), 0};
    // A copy of a file that is not the one the image's path names: one
    // found under a temporary name beside it.
    if (keeping == Keeping::Copied && resolved != nullptr)
    {
        FileIdentity there;
        name.found = place.fs.Identify(target.path, there) != 0 || there != kept.id;
    }
    BackupResult result;
    result.mode = mode;
    if (!found.empty())
    {
        const Listed& newest = found.front();
        const FileBytes held = ReadWholeImage(newest.path, place.fs);
        if (held.error == 0 && held.bytes == kept.bytes)
        {
            result.status = BackupStatus::Unchanged;
            result.path = newest.path;
            ListInto(result, found);
            return result;
        }
        // A clock set back must not sort the new backup below older ones;
        // the sequence has no end, so a backup dated ahead blocks nothing.
        if (newest.name.time >= name.time)
        {
            name.time = newest.name.time;
            name.sequence = newest.name.sequence + 1;
        }
    }
    if (keeping == Keeping::Linked && resolved != nullptr && place.fs.MayKeepByLink(target))
        result.linked = LinkedName(target, own, name, kept, place.fs);
    if (result.linked.empty())
    {
        if (int error = CopyAs(name, own, kept, mode, place.fs, result.path))
            return {BackupStatus::Failed, error, {}, {}, mode, {}};
    }
    else
        result.path = own + FormatBackupName(name);
    result.status = BackupStatus::Made;
    result.listed.push_back({result.path, false});
    ListInto(result, found);
    return result;
}

namespace
{

// The file replaced, sealed as made.path under name, may be another
// program's open file, which wrote into it after the replace: then it holds
// that later save, kept as a backup of its own under the next free
// sequence, and what was replaced is copied under name, so that the backup
// made holds exactly the bytes read.
void KeptAsRead(BackupResult& made, const OnDisk& kept, const BackupPlace& place,
                const std::string& folder, BackupName name)
{
    const std::string sealed = made.path;
    const FileBytes held = ReadWholeImage(sealed, place.fs);
    if (!held.ok() || held.bytes == kept.bytes)
        return;
    const BackupName asRead = name;
    std::string later;
    for (int attempt = 0; attempt < kNameTries && later.empty(); ++attempt)
    {
        ++name.sequence;
        const std::string path = folder + FormatBackupName(name);
        const int error = place.fs.RenameNew(sealed, path);
        if (error == 0)
            later = path;
        else if (error != EEXIST)
            return; // it stays the backup, as it is
    }
    if (later.empty())
        return;
    WriteRecord(later, held.bytes, place.fs);
    std::string copied;
    // Should no copy be made, the later save is the backup there is.
    const bool copy = CopyAs(asRead, folder, kept, made.mode, place.fs, copied) == 0;
    if (copy)
        WriteRecord(copied, kept.bytes, place.fs);
    made.path = copy ? copied : later;
    if (!made.listed.empty())
        made.listed.front().path = made.path;
    if (copy)
        made.listed.insert(made.listed.begin(), {later, false});
}

} // namespace

bool SealBackup(BackupResult& made, const OnDisk& kept, const BackupPlace& place, bool takenOutOpen)
{
    if (made.status != BackupStatus::Made)
        return true;
    // A copy holds what was read from its first moment.
    if (made.linked.empty())
    {
        WriteRecord(made.path, kept.bytes, place.fs);
        return true;
    }
    const std::string linked = std::exchange(made.linked, {});
    const std::string folder = TextOf(PathOf(made.path).parent_path()) + kPathSeparator;
    std::optional<BackupName> name = ParseBackupName(TextOf(PathOf(made.path).filename()));
    // The backup made is the file at path: the first listed, and the one
    // given back, holding what was read.
    const auto madeAt = [&](const std::string& path)
    {
        if (!made.listed.empty())
            made.listed.front().path = path;
        made.path = path;
        WriteRecord(path, kept.bytes, place.fs);
        return true;
    };
    // A program that still has the file open could write into the backup
    // through its handle: then the backup is a copy, and the file stays
    // beside the image for the next look.
    int error = takenOutOpen ? EBUSY : place.fs.SealFile(linked, made.mode);
    // A name taken since it was chosen gives the next sequence.
    for (int attempt = 0; error == 0 && name && attempt < kNameTries; ++attempt, ++name->sequence)
    {
        const std::string path = folder + FormatBackupName(*name);
        error = place.fs.RenameNew(linked, path);
        if (error == 0)
        {
            place.fs.SyncDir(folder);
            madeAt(path);
            KeptAsRead(made, kept, place, folder, *name);
            return true;
        }
        if (error == EEXIST)
            error = 0;
    }
    // The file replaced is still named beside the image; what was read of it
    // is a copy of it.
    place.fs.Remove(linked);
    std::string path;
    if (name && CopyAs(*name, folder, kept, made.mode, place.fs, path) == 0)
        return madeAt(path);
    made.status = BackupStatus::Failed;
    made.error = error != 0 ? error : EEXIST;
    made.listed.clear();
    return false;
}

int CanBackUp(const std::string& imagePath, const OnDisk& kept, const BackupPlace& place,
              const BackupOwner* owner)
{
    if (kept.error != 0 || !kept.id.exists)
        return kept.error;
    // Folders that are there already must be the user's alone; those still
    // to be made will be.
    const std::string own = IdFor(imagePath, nullptr, owner, place).folder;
    if (int refused = FolderChainError(place.folder))
        return refused;
    for (const std::string& folder : {place.folder, own})
    {
        const int refused = PrivateFolderError(folder);
        if (refused == kFolderNotYours || refused == kFolderOpenToOthers)
            return refused;
    }
    return place.fs.CanCreateFileIn(own, kept.bytes.size());
}

std::string RefusedBackupFolder(const std::string& imagePath, const BackupPlace& place, int error,
                                const BackupOwner* owner)
{
    if (error == kFolderAboveNotYours || error == kFolderAboveOpenToOthers)
    {
        std::string refused;
        if (FolderChainError(place.folder, &refused) != 0 && !refused.empty())
            return refused;
    }
    if ((error == kFolderNotYours || error == kFolderOpenToOthers) &&
        PrivateFolderError(place.folder) != error)
        return IdFor(imagePath, nullptr, owner, place).folder;
    return place.folder;
}

void PruneBackups(const std::string& imagePath, const BackupPlace& place)
{
    const ImageId id = IdFor(imagePath, nullptr, nullptr, place);
    const std::string& own = id.folder;
    std::vector<Listed> found;
    std::vector<std::string> names;
    if (place.fs.ListFolder(own, names) != 0)
        return;
    Collect(id, own, names, place.fs, found);
    NewestFirst(found);
    PruneFound(found, place);
}

void PruneBackups(const BackupResult& made, const BackupPlace& place)
{
    std::vector<Listed> found;
    for (const BackupResult::Listed& item : made.listed)
        found.push_back({{}, item.path, item.oldKey});
    PruneFound(found, place);
}

} // namespace tarnwick
