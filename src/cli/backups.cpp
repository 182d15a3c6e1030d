// backups and restore: the copies that saves keep of the files they replace.
#include "cli/command.h"
#include "cli/images.h"
#include "cli/texts.h"
#include "display/messages.h"
#include "image/compare.h"
#include "image/safe_save.h"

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
    // Tells a NUMBER that was typed from the default: number is 0 both when none is given and when
    // the user types 0.
    Arg numberGiven{nullptr};
    std::string named;  // the backup's file name, in NUMBER's place
    WriteOptions write; // --dry-run, --force and --no-backup
};

std::string EntriesText(const std::optional<int>& entries)
{
    // No count means the entries could not be read, which is kept apart from a count of zero: that
    // gives "0 entries", and 1 gives "1 entry".
    if (!entries)
        return "unreadable";
    return std::to_string(*entries) + (*entries == 1 ? " entry" : " entries");
}

// The backups there are, for the line that says a number is not one of them.
std::string AvailableText(const BackupList& list)
{
    // Joins the backups as "1 (time), 2 (time)", with no comma before the first. An empty list
    // gives an empty text, so restore answers that case with NoBackupsText before it calls this.
    std::string text;
    for (const Backup& b : list.backups)
        text += (text.empty() ? "" : ", ") + std::to_string(b.number) + " (" +
                BackupTimeText(b.time) + ")";
    return text;
}

// The entries of the image as it is, when it can be read as one.
std::optional<PaneSlots> SlotsNow(const std::string& path)
{
    // A failed read and a file without the magic both give nullopt, and the bytes are parsed when
    // neither applies. The listing goes on without the current image in that case.
    const FileBytes file = ReadWholeImage(path);
    if (file.error != 0 || !HasMagic(file.bytes))
        return std::nullopt;
    return ParseImage(file.bytes).slots;
}

} // namespace

Run SetupBackups(Options& sub)
{
    // The options are filled in after this function has returned, so they live on the heap and the
    // returned closure shares their ownership.
    auto o = std::make_shared<BackupsOptions>();
    sub.Add("IMAGE", o->image, "The image whose backups to list").Required();
    return [o](Context& ctx) -> int
    {
        const BackupPlace place = BackupsOf(ctx);
        const ImageBackupList list = ListImageBackups(o->image, place);
        if (list.error != 0)
            return ctx.Fail(kFileError, BackupFolderUnreadableText(place.folder, list.error));
        // Having no backups is a normal answer: it goes to the output and ends with kDone, unlike
        // a folder that cannot be read.
        if (list.backups.empty())
        {
            ctx.out << NoBackupsText(o->image, place.folder) << '\n';
            return kDone;
        }
        // The width of the number column is the digits of the count: with 12 backups it is 2, and
        // number 3 gets one space in front. The padding below is an unsigned subtraction, so no
        // number may have more digits than the count.
        const std::size_t numberWidth = std::to_string(list.backups.size()).size();
        // What each backup changed into: the next newer one, the newest the image now.
        const std::optional<PaneSlots> now = SlotsNow(o->image);
        // Points into list.backups, which must stay unchanged while lists is in use. An unreadable
        // backup gets a null entry instead of being left out, so that index i means the same
        // backup in list.backups, lists and steps.
        std::vector<const PaneSlots*> lists;
        for (const ImageBackup& b : list.backups)
            lists.push_back(b.slots ? &*b.slots : nullptr);
        const std::vector<StepChanges> steps = ChangesToNewer(lists, now ? &*now : nullptr);
        for (std::size_t i = 0; i < list.backups.size(); ++i)
        {
            const ImageBackup& b = list.backups[i];
            const std::string number = std::to_string(b.backup.number);
            // A backup that is not a whole image says so where its entries are.
            const std::string entries = b.entries && b.whole != Wholeness::Whole
                                            ? EntriesText(b.entries) + ", not a whole image"
                                            : EntriesText(b.entries);
            ctx.out << std::string(numberWidth - number.size(), ' ') << number << "  "
                    << BackupTimeText(b.backup.time) << "  " << entries << "  "
                    << ShownName(b.backup.path) << '\n';
            const StepChanges& step = steps[i];
            // Picks the list this backup is compared with: none when the step is unknown, the
            // image as it is now for a negative index, otherwise the backup at that index. The
            // negative case dereferences now, so it relies on ChangesToNewer giving it just when
            // now holds a value.
            const PaneSlots* newer = !step.known      ? nullptr
                                     : step.newer < 0 ? &*now
                                                      : lists[static_cast<std::size_t>(step.newer)];
            // An empty text means there is nothing to say, and no line is printed. Otherwise the
            // indent of numberWidth + 2 puts the text under the time, past the number and its two
            // spaces.
            if (const std::string changed = BackupChangedText(step, lists[i], newer, &ShownTitle);
                !changed.empty())
                ctx.out << std::string(numberWidth + 2, ' ') << changed << '\n';
        }
        return kDone;
    };
}

Run SetupRestore(Options& sub)
{
    auto o = std::make_shared<RestoreOptions>();
    sub.Add("IMAGE", o->image, "The image to put a backup back into").Required();
    o->numberGiven = sub.Add("NUMBER", o->number,
                             "Which backup, as backups numbers them (1, the "
                             "newest, when none is given)");
    Arg named = sub.Add("--named", o->named,
                        "The backup by its file name (or path), as backups lists it, in NUMBER's "
                        "place: one removed since it was listed is refused, never another put back")
                    .OptionText("BACKUP");
    AddWriteOptions(sub, o->write);
    sub.Flag("--no-backup", o->write.noBackup,
             "Restore even when the file replaced cannot be kept as a backup");
    sub.Flag("--force", o->write.force,
             "Restore even a backup that is not a whole image, or over an image that holds "
             "what its entries do not show (blocks after the chain's end or its 40th, bytes "
             "after the chain that are not zero, bytes past 65,536)");
    return [o, named](Context& ctx) -> int
    {
        // Two ways of naming a backup could point at different ones, so giving both is a usage
        // error, raised before anything is read or written.
        if (named.Count() > 0 && o->numberGiven.Count() > 0)
            return ctx.Fail(kUsage, RestoreWhichText());
        // The core takes 0 as the newest; a 0 the user gives names none.
        const int number = o->numberGiven.Count() == 0 ? 0 : (o->number < 1 ? -1 : o->number);
        // By now number is 0 when no NUMBER was given, -1 for a typed 0 or less, and otherwise as
        // typed: 3 stays 3 and -5 becomes -1.
        RestoreRequest request(o->image, number, BackupsOf(ctx));
        // Empty unless --named was given; when it was, number is 0, because the two together were
        // refused above.
        request.name = o->named;
        request.policy = o->write.noBackup ? BackupPolicy::None : BackupPolicy::Required;
        request.force = o->write.force;
        request.dryRun = o->write.dryRun;
        // --no-backup asks for no backup from the start.
        AnswerNo answers;
        const RestoreResult r = RunRestore(request, answers);
        const std::string& folder = request.place.folder;
        // Ok and WouldRestore leave the switch and reach the report below; the other statuses
        // return from here with their own message and exit code.
        switch (r.status)
        {
        case RestoreStatus::Ok:
        case RestoreStatus::WouldRestore:
            break;
        case RestoreStatus::NoSuchBackup:
            // With no backups at all there are no numbers to offer, so the message says that
            // instead of listing what is available.
            if (r.available.backups.empty())
                return ctx.Fail(kUsage, NoBackupsText(o->image, folder));
            return ctx.Fail(kUsage, NoSuchBackupText(o->image,
                                                     o->named.empty() ? std::to_string(o->number)
                                                                      : QuotedName(o->named),
                                                     AvailableText(r.available)));
        case RestoreStatus::CannotList:
            return ctx.Fail(kFileError, BackupFolderUnreadableText(folder, r.error));
        case RestoreStatus::CannotRead:
            return ctx.Fail(kFileError,
                            BackupUnreadableText(r.restored.number, r.restored.path, r.error));
        case RestoreStatus::NotWhole:
            return ctx.Fail(kRefused, NotWholeBackupText(r.restored.number, r.restored.path,
                                                         NotWholeText(r.whole, r.length)));
        case RestoreStatus::Declined:
        {
            // The question that was declined is reworded as the reason for the refusal, since this
            // command asks nothing while it runs.
            return ctx.Fail(kRefused,
                            SaveRefusedText(o->image, SaveQuestionText(r.declined, {}, &ShownTitle),
                                            "restore"));
        }
        case RestoreStatus::BackupFailed:
            return ctx.Fail(
                kFileError,
                BackupRefusedText(BackupFailedText(o->image, folder, r.backup.error), "restore"));
        // These three share their message function with the default below and differ from it in
        // the exit code: kRefused here, kFileError there.
        case RestoreStatus::Changed:
        case RestoreStatus::UnsureImage:
        case RestoreStatus::Gone:
            return ctx.Fail(kRefused, RestoreOutcomeMessage(o->image, r));
        // A status without a case of its own lands here and is reported as a file error, so a new
        // one that means a refusal needs a case above.
        default:
            return ctx.Fail(kFileError, RestoreOutcomeMessage(o->image, r));
        }
        // Number and time come from the result, not from the request: the request may hold 0 or
        // just a name, while the result tells which backup was taken.
        const Change change{"restore", "backup " + std::to_string(r.restored.number) + " of " +
                                           QuotedName(o->image) + ", from " +
                                           BackupTimeText(r.restored.time)};
        ctx.out << ChangeLine(change, o->write.dryRun) << '\n';
        // A dry run is tested first, so it does not report a kept backup. After a real restore the
        // line about the backup appears when one was made, and is left out otherwise, as with
        // --no-backup.
        if (o->write.dryRun)
            ctx.out << DryRunText() << '\n';
        else if (r.backup.status == BackupStatus::Made)
            ctx.out << KeptAsBackupText() << '\n';
        return kDone;
    };
}

} // namespace tarnwick::cli
