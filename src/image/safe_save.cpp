#include "image/safe_save.h"

namespace tarnwick
{
namespace
{

struct Replaced
{
    BackupResult backup;
    FileResult file;
    bool backupFailed = false;
};

// Keeps what the writer read as a backup once the new file is complete, and
// takes that backup away again when the replace fails after all.
class KeepBackup : public ReplaceHook
{
  public:
    KeepBackup(const std::string& path, const OnDisk& kept, const BackupPlace& place)
        : path_(path), kept_(kept), place_(place)
    {
    }

    FileResult BeforeRename() override
    {
        backup = BackUp(path_, kept_, place_);
        if (backup.status != BackupStatus::Failed)
            return {};
        failed = true;
        return {FileStep::Create, backup.error};
    }

    void Undo() override
    {
        if (backup.status == BackupStatus::Made)
            place_.fs.Remove(backup.path);
        backup = {};
    }

    BackupResult backup;
    bool failed = false;

  private:
    const std::string& path_;
    const OnDisk& kept_;
    const BackupPlace& place_;
};

// The replace every save and restore goes through.
Replaced ReplaceKeepingBackup(const std::string& path, std::span<const std::uint8_t> bytes,
                              const OnDisk& expected, BackupPolicy policy, const BackupPlace& place)
{
    Replaced done;
    KeepBackup keep(path, expected, place);
    done.file = ReplaceFile(path, bytes, expected, place.fs,
                            policy == BackupPolicy::Required ? &keep : nullptr);
    done.backup = keep.backup;
    done.backupFailed = keep.failed;
    // Also when no backup was made now: a save killed between its backup
    // and its rename left one more than are kept.
    if (done.file.ok() && policy == BackupPolicy::Required)
        PruneBackups(path, place);
    return done;
}

} // namespace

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

SaveResult SaveImage(const SlotTable& table, const std::string& path, FileSystem& fs)
{
    WriteLock lock;
    LockForWrite(path, lock); // unlocked, the last look still guards the replace
    return SaveDestination(table.pane(Pane::Destination), path, ReadOnDisk(path, fs),
                           BackupPolicy::None, BackupPlace{std::string(), fs, nullptr});
}

ImageBackupList ListImageBackups(const std::string& imagePath, const BackupPlace& place)
{
    const BackupList list = ListBackups(imagePath, place);
    ImageBackupList out;
    out.error = list.error;
    for (const Backup& backup : list.backups)
    {
        ImageBackup item;
        item.backup = backup;
        const FileBytes file = ReadWholeImage(backup.path);
        if (file.error == 0)
        {
            ParsedImage parsed = ParseImage(file.bytes);
            item.entries = CountSlots(parsed.slots);
            item.whole = CheckWhole(file.bytes);
            if (item.whole == Wholeness::Whole)
                item.slots = std::move(parsed.slots);
        }
        out.backups.push_back(std::move(item));
    }
    return out;
}

RestoreResult ChooseBackup(const std::string& imagePath, int number, const BackupPlace& place)
{
    RestoreResult result;
    result.available = ListBackups(imagePath, place);
    if (result.available.error != 0)
    {
        result.status = RestoreStatus::CannotList;
        result.error = result.available.error;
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

RestoreResult RestoreBackup(const std::string& imagePath, int number, const OnDisk& expected,
                            BackupPolicy policy, const BackupPlace& place)
{
    RestoreResult result = ChooseBackup(imagePath, number, place);
    if (result.status != RestoreStatus::Ok)
        return result;

    // Read before the current file is kept: keeping it may remove the oldest
    // backup, which may be the one asked for.
    const FileBytes chosen = ReadWholeImage(result.restored.path);
    if (chosen.error != 0)
    {
        result.status = RestoreStatus::CannotRead;
        result.error = chosen.error;
        return result;
    }
    const Replaced done = ReplaceKeepingBackup(imagePath, chosen.bytes, expected, policy, place);
    result.backup = done.backup;
    result.file = done.file;
    if (done.backupFailed)
        result.status = RestoreStatus::BackupFailed;
    else if (done.file.failed == FileStep::Changed)
        result.status = RestoreStatus::Changed;
    else if (done.file.failed == FileStep::Access)
        result.status = RestoreStatus::NotWritable;
    else if (!done.file.ok())
        result.status = RestoreStatus::FileError;
    return result;
}

} // namespace tarnwick
