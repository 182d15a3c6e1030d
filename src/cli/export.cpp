// export: one entry as a block file, the bytes an image holds for it.
#include "cli/command.h"
#include "cli/images.h"
#include "cli/texts.h"
#include "display/messages.h"
#include "image/block_file.h"
#include "image/safe_save.h"
#include "image/save_image.h"

#include <memory>

namespace tarnwick::cli
{

namespace
{

struct ExportOptions
{
    // The image path and the entry's name, filled by the parser and resolved together by
    // LoadEntry.
    EntryArguments named;
    std::string file;
    WriteOptions write;
};

// --force answers the question about a file that is there; with no
// --no-backup, a file that cannot be kept is not replaced.
class FlagAnswers : public SaveAnswers
{
  public:
    explicit FlagAnswers(bool force) : force_(force) {}
    bool Ask(const SaveQuestion& question) override
    {
        // --force does not stand in for --no-backup: the NoBackup question gets a no even when
        // force_ is set. The other kinds of question are answered by force_ alone.
        return question.kind() != SaveQuestionKind::NoBackup && force_;
    }

  private:
    bool force_;
};

} // namespace

Run SetupExport(Options& sub)
{
    auto o = std::make_shared<ExportOptions>();
    AddEntryArguments(sub, o->named);
    sub.Add("FILE", o->file, "The block file to write; a new one unless --force is given")
        .Required();
    // Adds --dry-run alone. --force and --no-backup follow here in export's own wording, as
    // AddSaveOptions describes them for saving an image.
    AddWriteOptions(sub, o->write);
    sub.Flag("--force", o->write.force,
             "Replace an existing file, a save image included, which is kept as a backup "
             "first");
    sub.Flag("--no-backup", o->write.noBackup,
             "Replace it even when it cannot be kept as a backup");
    return [o](Context& ctx) -> int
    {
        int code = kDone;
        const std::optional<NamedEntry> named = LoadEntry(ctx, o->named, code);
        if (!named)
            return code;
        // Uses the loaded slots, so the message shows line and title even when the user gave only
        // one of them.
        const std::string what =
            EntryName(named->image.slots, named->k) + " of " + QuotedName(o->named.image);
        // The image's own path goes in beside the target, and the outcome can then be OverItsImage
        // when the two are the same file.
        ExportRequest request(named->slot(), o->file, o->named.image, BackupsOf(ctx));
        // --no-backup takes effect here, before any question is asked, and not through the
        // answers.
        request.policy = o->write.noBackup ? BackupPolicy::None : BackupPolicy::Required;
        request.dryRun = o->write.dryRun;
        FlagAnswers answers(o->write.force);
        const ExportOutcome outcome = RunExport(request, answers);
        // Composed before the outcome is looked at, since the dry run and the real export tell the
        // same change. The size is that of the bytes BlockBytes gives for the entry.
        const Change change{"export", what + " to " + QuotedName(o->file) + " (" +
                                          std::to_string(BlockBytes(named->slot()).size()) +
                                          " bytes)"};
        // Only Written leaves the switch; each other end returns from inside it, so the line after
        // it is printed for a finished export alone.
        switch (outcome.end)
        {
        case ExportEnd::Written:
            break;
        case ExportEnd::WouldWrite:
            ctx.out << ChangeLine(change, true) << '\n' << DryRunText() << '\n';
            return kDone;
        case ExportEnd::Declined:
            // A target that is itself a save image gets a message built from the question, while
            // another existing file gets the plain one. Both are refusals that --force would have
            // answered.
            if (outcome.declined.kind() == SaveQuestionKind::OverAnImage)
            {
                return ctx.Fail(kRefused, ExportOverAnImageText(SaveQuestionText(
                                              outcome.declined, named->image.slots, &ShownTitle)));
            }
            return ctx.Fail(kRefused, ExportOverAFileText(o->file));
        case ExportEnd::BackupFailed:
            // Reported as a file error, because making the backup failed and the user did not
            // decline anything.
            return ctx.Fail(
                kFileError,
                BackupRefusedText(BackupFailedText(o->file, request.place.folder, outcome.error),
                                  "export"));
        // These ends are refusals by rule, so they exit with 1; the ends left to default exit with
        // 3.
        case ExportEnd::NotABlock:
        case ExportEnd::OverItsImage:
        case ExportEnd::OverAnOpenImage:
            return ctx.Fail(kRefused, ExportOutcomeMessage(what, o->file, outcome));
        default:
            return ctx.Fail(kFileError, ExportOutcomeMessage(what, o->file, outcome));
        }
        ctx.out << ChangeLine(change, false) << '\n';
        return kDone;
    };
}

} // namespace tarnwick::cli
