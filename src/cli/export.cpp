// export: one entry as a block file, the bytes an image holds for it.
#include "cli/command.h"
#include "cli/images.h"
#include "cli/texts.h"
#include "display/messages.h"
#include "image/block_file.h"
#include "image/safe_save.h"
#include "image/save_image.h"
#include "io/write_lock.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace tarnwick::cli
{

namespace
{

struct ExportOptions
{
    EntryArguments named;
    std::string file;
    WriteOptions write;
};

} // namespace

Run SetupExport(CLI::App& sub)
{
    auto o = std::make_shared<ExportOptions>();
    AddEntryArguments(sub, o->named);
    sub.add_option("FILE", o->file, "The block file to write; a new one unless --force is given")
        ->required();
    AddWriteOptions(sub, o->write);
    sub.add_flag("--force", o->write.force,
                 "Replace an existing file, which is kept as a backup first");
    sub.add_flag("--no-backup", o->write.noBackup,
                 "Replace it even when it cannot be kept as a backup");
    return [o](Context& ctx) -> int
    {
        int code = kDone;
        const std::optional<NamedEntry> named = LoadEntry(ctx, o->named, code);
        if (!named)
            return code;
        const std::string what =
            EntryName(named->image.slots, named->k) + " of " + QuotedName(o->named.image);
        // What export writes, import takes back.
        const std::vector<std::uint8_t> bytes = BlockBytes(named->slot());
        if (const BlockFileRead back =
                ParseBlockFile(bytes, static_cast<std::int64_t>(bytes.size()));
            !back.ok())
            return ctx.Fail(kRefused, ExportRefusedText(what, o->file, BlockFileReason(back)));

        WriteLock lock;
        const std::optional<OnDisk> there = LockAndRead(ctx, o->file, lock, code);
        if (!there)
            return code;
        if (there->id.exists)
        {
            const FileIdentity read = ReadOnDisk(o->named.image, ctx.fs).id;
            if (read.exists && read.device == there->id.device && read.inode == there->id.inode)
                return ctx.Fail(kRefused, ExportOverItsImageText(o->file));
            if (!o->write.force)
                return ctx.Fail(kRefused, ExportOverAFileText(o->file));
        }

        const Change change{"export", what + " to " + QuotedName(o->file) + " (" +
                                          std::to_string(bytes.size()) + " bytes)"};
        if (o->write.dryRun)
        {
            ctx.out << ChangeLine(change, true) << '\n' << DryRunText() << '\n';
            return kDone;
        }
        const BackupPlace place = BackupsOf(ctx);
        if (there->id.exists && !o->write.noBackup)
        {
            if (const BackupResult kept = BackUp(o->file, *there, place);
                kept.status == BackupStatus::Failed)
                return ctx.Fail(
                    kFileError,
                    BackupRefusedText(
                        BackupFailedText(ShownName(o->file), ShownName(place.folder), kept.error),
                        "export"));
        }
        const FileResult written = WriteBlockFile(o->file, named->slot(), ctx.fs);
        if (!written.ok())
            return ctx.Fail(kFileError, SaveFailedMessage(ShownName(o->file), written));
        PruneBackups(o->file, place);
        ctx.out << ChangeLine(change, false) << '\n';
        return kDone;
    };
}

} // namespace tarnwick::cli
