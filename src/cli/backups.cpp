// backups and restore: the copies that saves keep of the files they replace.
#include "cli/command.h"
#include "cli/images.h"
#include "cli/json_images.h"
#include "cli/texts.h"
#include "display/codepage.h"
#include "display/listing.h"
#include "display/messages.h"
#include "image/compare.h"
#include "image/safe_save.h"

#include <functional>
#include <memory>

namespace tarnwick::cli
{

namespace
{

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

// The entries of the image as it is, when it can be read as one.
std::optional<PaneSlots> SlotsNow(const std::string& path, FileSystem& fs)
{
    const FileBytes file = ReadWholeImage(path, fs);
    if (file.error != 0 || !HasMagic(file.bytes))
        return std::nullopt;
    return ParseImage(file.bytes).slots;
}

} // namespace

namespace
{

// One backup as a listing shows it: what the save after it changed, against
// the next newer backup that can be read, the newest against the image now.
struct BackupStep
{
    const ImageBackup& one;
    std::size_t count = 0; // the image's backups
    StepChanges step;
    const PaneSlots* newer = nullptr; // what it is compared with, when step.known
    int newerNumber = 0;              // that backup's number; 0 is the image now
};

// Hands each of the image's backups to each, newest first, reading one at a
// time and keeping only the newer one it is compared with, so that a listing
// of thousands takes the memory of two. The number of backups, or none when
// the folder cannot be listed (code then says why); without any, elsewhere,
// when given, takes the folders of a file of the same name's.
std::optional<std::size_t> ForEachBackup(const Context& ctx, const std::string& image, int& code,
                                         const std::function<void(const BackupStep&)>& each,
                                         std::vector<std::string>* elsewhere = nullptr)
{
    const BackupPlace place = BackupsOf(ctx);
    const BackupList list = ListBackups(image, place);
    if (list.error != 0)
    {
        code = ctx.Fail(kFileError, BackupFolderUnreadableText(place.folder, list.error));
        return std::nullopt;
    }
    if (list.backups.empty())
    {
        if (elsewhere != nullptr)
            *elsewhere = list.elsewhere;
        return 0;
    }
    std::optional<PaneSlots> newer = SlotsNow(image, place.fs);
    int newerIndex = -1;
    for (std::size_t i = 0; i < list.backups.size(); ++i)
    {
        ImageBackup one = ReadImageBackup(list.backups[i], place.fs);
        BackupStep shown{one, list.backups.size(), {}};
        if (one.slots && newer)
        {
            shown.step = {true, newerIndex, ChangesBetween(*one.slots, *newer)};
            shown.newer = &*newer;
            shown.newerNumber =
                newerIndex < 0 ? 0 : list.backups[static_cast<std::size_t>(newerIndex)].number;
        }
        each(shown);
        if (one.slots)
        {
            newer = std::move(one.slots);
            newerIndex = static_cast<int>(i);
        }
    }
    return list.backups.size();
}

int PrintBackups(const Context& ctx, const std::string& image)
{
    int code = kDone;
    std::vector<std::string> elsewhere;
    const std::optional<std::size_t> count = ForEachBackup(
        ctx, image, code,
        [&](const BackupStep& b)
        {
            const ImageBackup& one = b.one;
            const std::string number = std::to_string(one.backup.number);
            const std::size_t numberWidth = std::to_string(b.count).size();
            // A backup that is not a whole image says so where its entries are.
            std::string entries = one.entries && one.whole != Wholeness::Whole
                                      ? EntriesText(one.entries) + ", not a whole image"
                                      : EntriesText(one.entries);
            if (one.changed)
                entries += ", " + ChangedSinceKeptText();
            ctx.out << std::string(numberWidth - number.size(), ' ') << number << "  "
                    << BackupTimeText(one.backup.time) << "  " << entries << "  "
                    << ShownName(one.backup.path) << '\n';
            if (const std::string changed = BackupChangedText(
                    b.step, one.slots ? &*one.slots : nullptr, b.newer, &ShownTitle);
                !changed.empty())
                ctx.out << std::string(numberWidth + 2, ' ') << changed << '\n';
        },
        &elsewhere);
    if (!count)
        return code;
    if (*count == 0)
        ctx.out << NoBackupsText(image, BackupsOf(ctx).folder, elsewhere) << '\n';
    return kDone;
}

void WriteTitles(JsonWriter& json, const char* key, const PaneSlots& slots,
                 const std::vector<int>& lines)
{
    json.Key(key);
    json.Array();
    for (const int k : lines)
    {
        json.String(Cp1252ToUtf8(TitleText(slots[static_cast<std::size_t>(k)].header)));
    }
    json.End();
}

// What the save after a backup changed, null when it cannot be told.
void WriteChanges(JsonWriter& json, const BackupStep& b)
{
    json.Key("changes");
    if (!b.one.slots || b.newer == nullptr)
        return json.Null();
    json.Object();
    json.Key("against");
    if (b.newerNumber == 0)
        json.String("image");
    else
        json.Number(b.newerNumber);
    WriteTitles(json, "added", *b.newer, b.step.changes.added);
    WriteTitles(json, "removed", *b.one.slots, b.step.changes.removed);
    json.Key("changed");
    json.Array();
    for (const EntryStanding& s : b.step.changes.changed)
    {
        json.Object();
        json.Member("title",
                    Cp1252ToUtf8(TitleText(b.newer->at(static_cast<std::size_t>(s.here)).header)));
        json.Member("frames_difference", s.frames);
        json.End();
    }
    json.End();
    json.End();
}

std::optional<int> BackupsMembers(const Context& ctx, JsonWriter& json, const std::string& image)
{
    int code = kDone;
    std::vector<std::string> elsewhere;
    // The folder goes first; a folder that cannot be listed fails before it.
    bool opened = false;
    const auto open = [&]
    {
        if (opened)
            return;
        opened = true;
        json.Member("folder", ShownName(BackupsOf(ctx).folder));
        json.Key("backups");
        json.Array();
    };
    const std::optional<std::size_t> count = ForEachBackup(
        ctx, image, code,
        [&](const BackupStep& b)
        {
            open();
            const ImageBackup& one = b.one;
            json.Object();
            json.Member("number", one.backup.number);
            json.Member("time", one.backup.time);
            json.Member("time_utc", BackupTimeText(one.backup.time));
            json.Member("file", ShownName(one.backup.path));
            json.Key("entry_count");
            if (one.entries)
                json.Number(*one.entries);
            else
                json.Null();
            json.Key("whole");
            json.Bool(one.entries && one.whole == Wholeness::Whole);
            json.Key("changed");
            json.Bool(one.changed);
            json.Key("entries");
            if (one.slots)
            {
                json.Array();
                for (int k = 0; k < CountSlots(*one.slots); ++k)
                    WriteEntry(json, *one.slots, k);
                json.End();
            }
            else
                json.Null();
            WriteChanges(json, b);
            json.End();
        },
        &elsewhere);
    if (!count)
        return std::nullopt;
    open();
    json.End();
    // Always there, as the backups' own members are: empty unless the image
    // has no backups and a file of the same name has some elsewhere.
    json.Key("elsewhere");
    json.Array();
    for (const std::string& folder : elsewhere)
        json.String(ShownName(folder));
    json.End();
    return kDone;
}

struct BackupsOptions
{
    JsonForm form;
};

} // namespace

Run SetupBackups(Options& sub)
{
    auto o = std::make_shared<BackupsOptions>();
    const Arg images = sub.AddWords("IMAGE", "The images whose backups to list").Required();
    AddJsonForms(sub, o->form, "backups");
    return [o, images](Context& ctx) -> int
    {
        if (o->form.any())
            return PrintJsonImages(ctx, images.Words(), o->form, &BackupsMembers);
        return ForEachImage(ctx, images.Words(),
                            [&](const std::string& image) { return PrintBackups(ctx, image); });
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
        if (named.Count() > 0 && o->numberGiven.Count() > 0)
            return ctx.Fail(kUsage, RestoreWhichText());
        // The core takes 0 as the newest; a 0 the user gives names none.
        const int number = o->numberGiven.Count() == 0 ? 0 : (o->number < 1 ? -1 : o->number);
        RestoreRequest request(o->image, number, BackupsOf(ctx));
        request.name = o->named;
        request.policy = o->write.noBackup ? BackupPolicy::None : BackupPolicy::Required;
        request.force = o->write.force;
        request.dryRun = o->write.dryRun;
        // --no-backup asks for no backup from the start.
        AnswerNo answers;
        const RestoreResult r = RunRestore(request, answers);
        const std::string& folder = request.place.folder;
        const ReplaceOutcome& outcome = r.outcome;
        if (!WroteOrWould(outcome))
        {
            Told told;
            told.writing = Writing::Restore;
            told.path = o->image;
            told.folder = folder;
            told.backupNumber = o->number;
            told.backupName = o->named;
            told.restored = r.restored;
            told.available = &r.available;
            return Tell(ctx, std::move(told), outcome);
        }
        const Change change{"restore", "backup " + std::to_string(r.restored.number) + " of " +
                                           QuotedName(o->image) + ", from " +
                                           BackupTimeText(r.restored.time)};
        ctx.out << ChangeLine(change, o->write.dryRun) << '\n';
        if (o->write.dryRun)
            ctx.out << DryRunText() << '\n';
        else if (const auto* written = As<end::Written>(outcome);
                 written != nullptr && written->backup.status == BackupStatus::Made)
            ctx.out << KeptAsBackupText() << '\n';
        return kDone;
    };
}

} // namespace tarnwick::cli
