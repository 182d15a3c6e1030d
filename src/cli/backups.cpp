// backups and restore: the copies that saves keep of the files they replace.
#include "cli/command.h"
#include "cli/images.h"
#include "cli/texts.h"
#include "display/messages.h"
#include "image/safe_save.h"
#include "io/write_lock.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace tarnwick::cli
{

namespace
{

struct BackupsOptions
{
    std::string image;
};

struct RestoreOptions
{
    std::string image;
    int number = 0;
    CLI::Option* numberGiven = nullptr;
    WriteOptions write; // --dry-run, --force and --no-backup
};

std::string EntriesText(const std::optional<int>& entries)
{
    if (!entries)
        return "unreadable";
    return std::to_string(*entries) + (*entries == 1 ? " entry" : " entries");
}

// The backups there are, for the line that says a number is not one of them.
std::string AvailableText(const BackupList& list)
{
    std::string text;
    for (const Backup& b : list.backups)
        text += (text.empty() ? "" : ", ") + std::to_string(b.number) + " (" +
                BackupTimeText(b.time) + ")";
    return text;
}

} // namespace

Run SetupBackups(CLI::App& sub)
{
    auto o = std::make_shared<BackupsOptions>();
    sub.add_option("IMAGE", o->image, "The image whose backups to list")->required();
    return [o](Context& ctx) -> int
    {
        const BackupPlace place = BackupsOf(ctx);
        const ImageBackupList list = ListImageBackups(o->image, place);
        if (list.error != 0)
            return ctx.Fail(kFileError, BackupFolderUnreadableText(place.folder, list.error));
        if (list.backups.empty())
        {
            ctx.out << NoBackupsText(o->image, place.folder) << '\n';
            return kDone;
        }
        const std::size_t numberWidth = std::to_string(list.backups.size()).size();
        for (const ImageBackup& b : list.backups)
        {
            const std::string number = std::to_string(b.backup.number);
            // A backup that is not a whole image says so where its entries are.
            const std::string entries = b.entries && b.whole != Wholeness::Whole
                                            ? EntriesText(b.entries) + ", not a whole image"
                                            : EntriesText(b.entries);
            ctx.out << std::string(numberWidth - number.size(), ' ') << number << "  "
                    << BackupTimeText(b.backup.time) << "  " << entries << "  "
                    << ShownName(b.backup.path) << '\n';
        }
        return kDone;
    };
}

Run SetupRestore(CLI::App& sub)
{
    auto o = std::make_shared<RestoreOptions>();
    sub.add_option("IMAGE", o->image, "The image to put a backup back into")->required();
    o->numberGiven = sub.add_option("NUMBER", o->number,
                                    "Which backup, as backups numbers them (1, the "
                                    "newest, when none is given)");
    AddWriteOptions(sub, o->write);
    sub.add_flag("--no-backup", o->write.noBackup,
                 "Restore even when the file replaced cannot be kept as a backup");
    sub.add_flag("--force", o->write.force,
                 "Restore even a backup that is not a whole image, or over an image that holds "
                 "what its entries do not show (blocks after the chain's end or its 40th, bytes "
                 "after the chain that are not zero, bytes past 65,536)");
    return [o](Context& ctx) -> int
    {
        const BackupPlace place = BackupsOf(ctx);
        // The core takes 0 as the newest; a 0 the user gives names none.
        const int number = o->numberGiven->count() == 0 ? 0 : (o->number < 1 ? -1 : o->number);
        WriteLock lock;
        int code = kDone;
        const std::optional<OnDisk> current = LockAndRead(ctx, o->image, lock, code);
        if (!current)
            return code;
        // What the image holds beyond its entries goes, as with a save, only
        // when forced.
        if (const Unshown unshown = ParseImage(current->bytes).unshown;
            current->id.exists && unshown.dropsBytes() && !o->write.force)
        {
            SaveQuestion dropped;
            dropped.kind = SaveQuestionKind::DropsBlocks;
            dropped.path = ShownName(o->image);
            dropped.unshown = unshown;
            return ctx.Fail(
                kRefused,
                SaveRefusedText(o->image, SaveQuestionText(dropped, {}, &ShownTitle), "restore"));
        }
        RestoreResult r = ChooseBackup(o->image, number, place);
        if (r.status == RestoreStatus::Ok)
        {
            const FileBytes chosen = ReadWholeImage(r.restored.path);
            if (chosen.error != 0)
                return ctx.Fail(kFileError, BackupUnreadableText(r.restored.number, r.restored.path,
                                                                 chosen.error));
            if (const Wholeness whole = CheckWhole(chosen.bytes);
                whole != Wholeness::Whole && !o->write.force)
                return ctx.Fail(kRefused,
                                NotWholeBackupText(r.restored.number, r.restored.path,
                                                   NotWholeText(whole, chosen.bytes.size())));
            if (!o->write.dryRun)
                r = RestoreBackup(o->image, number, *current,
                                  o->write.noBackup ? BackupPolicy::None : BackupPolicy::Required,
                                  place);
        }
        switch (r.status)
        {
        case RestoreStatus::Ok:
            break;
        case RestoreStatus::NoSuchBackup:
            if (r.available.backups.empty())
                return ctx.Fail(kUsage, NoBackupsText(o->image, place.folder));
            return ctx.Fail(kUsage, NoSuchBackupText(o->image, std::to_string(o->number),
                                                     AvailableText(r.available)));
        case RestoreStatus::CannotList:
            return ctx.Fail(kFileError, BackupFolderUnreadableText(place.folder, r.error));
        case RestoreStatus::CannotRead:
            return ctx.Fail(kFileError,
                            BackupUnreadableText(r.restored.number, r.restored.path, r.error));
        case RestoreStatus::BackupFailed:
            return ctx.Fail(kFileError, BackupRefusedText(BackupFailedText(ShownName(o->image),
                                                                           ShownName(place.folder),
                                                                           r.backup.error),
                                                          "restore"));
        case RestoreStatus::Changed:
            return ctx.Fail(kRefused, SaveFailedMessage(ShownName(o->image), r.file));
        case RestoreStatus::FileError:
        case RestoreStatus::NotWritable:
            return ctx.Fail(kFileError, SaveFailedMessage(ShownName(o->image), r.file));
        }
        const Change change{"restore", "backup " + std::to_string(r.restored.number) + " of " +
                                           QuotedName(o->image) + ", from " +
                                           BackupTimeText(r.restored.time)};
        ctx.out << ChangeLine(change, o->write.dryRun) << '\n';
        if (o->write.dryRun)
            ctx.out << DryRunText() << '\n';
        else if (r.backup.status == BackupStatus::Made)
            ctx.out << KeptAsBackupText() << '\n';
        return kDone;
    };
}

} // namespace tarnwick::cli
