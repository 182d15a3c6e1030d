#include "image/safe_save.h"

#include "io/paths.h"

#include <cerrno>
#include <filesystem>

namespace tarnwick
{
SaveResult SaveDestination(const PaneSlots& slots, const std::string& path, const OnDisk& expected,
                           BackupPolicy policy, const BackupPlace& place)
{
    SaveResult result;
    result.blockBytes = WrittenBlockBytes(slots);
    if (result.blockBytes > kMaxBlockBytes)
    {
        result.status = SaveStatus::TooLarge;
        return result;
    }
    const Replaced done = ReplaceKeepingBackup(path, BuildImage(slots), expected, policy, place);
    result.backup = done.backup;
    result.file = done.file;
    if (done.backupFailed)
        result.status = SaveStatus::BackupFailed;
    else if (done.file.failed == FileStep::Changed)
        result.status = SaveStatus::Changed;
    else if (done.file.failed == FileStep::Access)
        result.status = SaveStatus::NotWritable;
    else if (!done.file.ok())
        result.status = SaveStatus::FileError;
    return result;
}

namespace
{

// A writer of fixed bytes, with no questions of its own.
class FixedBytes : public ReplaceWriter
{
  public:
    explicit FixedBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::vector<std::uint8_t> BytesFor(const OnDisk&) override { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// A restore's bytes, over an image whose bytes beyond its entries are lost
// only when the answers or force say so, as a save's are.
class RestoreWriter : public FixedBytes
{
  public:
    RestoreWriter(std::vector<std::uint8_t> bytes, bool force)
        : FixedBytes(std::move(bytes)), force_(force)
    {
    }
    bool Consider(const OnDisk& there, Questions& questions) override
    {
        if (force_ || !there.id.exists || !HasMagic(there.bytes))
            return true;
        const Unshown unshown = ParseImage(there.bytes).unshown;
        return !unshown.dropsBytes() || questions.Ask(ask::DropsBlocks{unshown});
    }

  private:
    bool force_;
};

} // namespace

SaveResult SaveImage(const SlotTable& table, const std::string& path, FileSystem& fs)
{
    const PaneSlots& slots = table.pane(Pane::Destination);
    SaveResult result;
    result.blockBytes = WrittenBlockBytes(slots);
    if (result.blockBytes > kMaxBlockBytes)
    {
        result.status = SaveStatus::TooLarge;
        return result;
    }
    ReplaceRequest request{path, BackupPlace{std::string(), fs, nullptr}};
    request.policy = BackupPolicy::None;
    FixedBytes writer(BuildImage(slots));
    AnswerNo answers;
    const ReplaceOutcome done = LockedReplace(request, writer, answers);
    result.file = done.file;
    switch (done.end)
    {
    case ReplaceEnd::Written:
    case ReplaceEnd::WouldWrite:
        break;
    case ReplaceEnd::Changed:
        result.status = SaveStatus::Changed;
        break;
    case ReplaceEnd::NotWritable:
        result.status = SaveStatus::NotWritable;
        break;
    case ReplaceEnd::CannotRead:
    case ReplaceEnd::CannotLock:
        result.status = SaveStatus::FileError;
        result.file = {FileStep::Inspect, done.error};
        break;
    default:
        result.status = SaveStatus::FileError;
        break;
    }
    return result;
}

ImageBackupList ListImageBackups(const std::string& imagePath, const BackupPlace& place)
{
    const BackupList list = ListBackups(imagePath, place);
    ImageBackupList out;
    out.error = list.error;
    for (const Backup& backup : list.backups)
        out.backups.push_back(ReadImageBackup(backup, place.fs));
    return out;
}

ImageBackup ReadImageBackup(const Backup& backup, FileSystem& fs)
{
    ImageBackup item;
    item.backup = backup;
    const FileBytes file = ReadWholeImage(backup.path, fs);
    if (file.error == 0)
    {
        ParsedImage parsed = ParseImage(file.bytes);
        item.entries = CountSlots(parsed.slots);
        item.whole = CheckWhole(file.bytes);
        if (item.whole == Wholeness::Whole)
            item.slots = std::move(parsed.slots);
    }
    return item;
}

namespace
{

// The file a path names, from wherever it is given and through links.
std::filesystem::path Resolved(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : resolved;
}

// Whether name, a file name or a path, names the backup at path.
bool Names(const std::string& name, const std::string& path)
{
    const std::filesystem::path named = PathOf(name);
    if (named.has_parent_path())
        return Resolved(named) == Resolved(PathOf(path));
    return named == PathOf(path).filename();
}

} // namespace

RestoreResult ChooseBackup(const std::string& imagePath, int number, const BackupPlace& place,
                           const std::string& name)
{
    RestoreResult result;
    result.available = ListBackups(imagePath, place);
    if (result.available.error != 0)
    {
        result.status = RestoreStatus::CannotList;
        result.error = result.available.error;
        return result;
    }
    if (!name.empty())
    {
        for (const Backup& backup : result.available.backups)
        {
            if (Names(name, backup.path))
            {
                result.restored = backup;
                return result;
            }
        }
        // A name a backup has: that backup went since it was listed.
        const bool backupName = ParseBackupName(TextOf(PathOf(name).filename())).has_value();
        result.status = backupName ? RestoreStatus::Gone : RestoreStatus::NoSuchBackup;
        result.restored.path = name;
        return result;
    }
    const int wanted = number == 0 ? 1 : number;
    if (wanted < 1 || wanted > static_cast<int>(result.available.backups.size()))
    {
        result.status = RestoreStatus::NoSuchBackup;
        return result;
    }
    result.restored = result.available.backups[static_cast<std::size_t>(wanted - 1)];
    return result;
}

bool MayRestore(Wholeness whole, bool force)
{
    return whole == Wholeness::Whole || force;
}

RestoreResult RunRestore(const RestoreRequest& request, SaveAnswers& answers)
{
    RestoreResult result =
        ChooseBackup(request.imagePath, request.number, request.place, request.name);
    if (result.status != RestoreStatus::Ok)
        return result;

    if (result.restored.unsure)
    {
        result.status = RestoreStatus::UnsureImage;
        return result;
    }
    // Read before the current file is kept: keeping it may remove the oldest
    // backup, which may be the one asked for.
    const FileBytes chosen = ReadWholeImage(result.restored.path, request.place.fs);
    if (chosen.error != 0)
    {
        // A save beside this one may prune it between the list and the read.
        result.status = chosen.error == ENOENT ? RestoreStatus::Gone : RestoreStatus::CannotRead;
        result.error = chosen.error;
        return result;
    }
    result.whole = CheckWhole(chosen.bytes);
    result.length = chosen.bytes.size();
    if (!MayRestore(result.whole, request.force))
    {
        result.status = RestoreStatus::NotWhole;
        return result;
    }

    ReplaceRequest replace{request.imagePath, request.place};
    replace.policy = request.policy;
    replace.dryRun = request.dryRun;
    RestoreWriter writer(chosen.bytes, request.force);
    const ReplaceOutcome done = LockedReplace(replace, writer, answers);
    result.backup = done.backup;
    result.file = done.file;
    result.error = done.error;
    switch (done.end)
    {
    case ReplaceEnd::Written:
        break;
    case ReplaceEnd::WouldWrite:
        result.status = RestoreStatus::WouldRestore;
        break;
    case ReplaceEnd::Declined:
        if (done.declined.kind() == SaveQuestionKind::DropsBlocks)
        {
            result.status = RestoreStatus::Declined;
            result.declined = done.declined;
            break;
        }
        [[fallthrough]];
    case ReplaceEnd::Refused:
        result.status = RestoreStatus::BackupFailed;
        if (const auto* declined = done.declined.as<ask::NoBackup>())
            result.backup.error = declined->error;
        break;
    case ReplaceEnd::CannotRead:
        result.status = RestoreStatus::CannotReadImage;
        break;
    case ReplaceEnd::CannotLock:
        result.status = RestoreStatus::CannotLock;
        break;
    case ReplaceEnd::Changed:
        result.status = RestoreStatus::Changed;
        break;
    case ReplaceEnd::NotWritable:
        result.status = RestoreStatus::NotWritable;
        break;
    case ReplaceEnd::FileError:
        result.status = RestoreStatus::FileError;
        break;
    }
    return result;
}

} // namespace tarnwick
