/*
 * Loads save images for the commands, turns the names a user types into entry indices, and carries
 * edited slots back to disk with a message and an exit code. A command that edits calls
 * LoadDestination, finds its entries with FindEntry or FindEntries, changes a copy of the slots
 * and hands both to WriteDestination. The Destination must live until then, because the save uses
 * the file state it holds. Functions that can fail print the reason through ctx.Fail, set code and
 * return an empty result, so callers just pass the code on. Entry indices count from 0 inside and
 * from 1 in text.
 */
#include "cli/images.h"

#include "cli/texts.h"
#include "display/codepage.h"
#include "display/listing.h"
#include "display/messages.h"
#include "image/save_conversation.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace tarnwick::cli
{

namespace
{

// A line number written with digits alone; nullopt for anything else.
std::optional<long long> LineNumber(const std::string& name)
{
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    // Still a number to the caller, so FindEntry reports that there is no such line instead of
    // searching the titles. -1 lies outside the range it accepts.
    if (error != std::errc() || end != name.data() + name.size())
        return -1; // too many digits for any line
    return value;
}

// Accepts the title as its stored bytes, as UTF-8 and as the listings show it, so a title copied
// from the output matches even where the shown form differs from the stored one. The comparison is
// exact, case included.
bool TitleMatches(const BlockHeader& header, const std::string& name)
{
    const std::string raw = TitleText(header);
    return name == raw || name == Cp1252ToUtf8(raw) || name == ShownText(raw);
}

} // namespace

// Meant for error messages that tell the user what could have been named. An image without entries
// gives an empty string.
std::string EntryList(const PaneSlots& slots)
{
    std::string list;
    const int count = CountSlots(slots);
    for (int k = 0; k < count; ++k)
    {
        if (k > 0)
            list += ", ";
        list += std::to_string(k + 1) + " " +
                Quoted(ShownTitle(slots[static_cast<std::size_t>(k)].header));
    }
    return list;
}

std::string ShownTitle(const BlockHeader& header)
{
    return ShownText(TitleText(header));
}

std::string EntryName(const PaneSlots& slots, int k)
{
    return "line " + std::to_string(k + 1) + " " +
           Quoted(ShownTitle(slots[static_cast<std::size_t>(k)].header));
}

namespace
{

// With bodies the whole image is read, without them just the headers. Both ways share the failure
// message and the warning below, so LoadImage and LoadHeaders report alike.
std::optional<LoadedImage> ReadImage(const Context& ctx, const std::string& path, bool bodies,
                                     int& code)
{
    LoadedImage image;
    ReadResult read;
    if (bodies)
    {
        SlotTable table;
        read = ReadSRAM(table, path, Pane::Destination, ctx.fs);
        // The table is a local that is about to go, so its pane is moved out, not copied.
        image.slots = std::move(table.pane(Pane::Destination));
    }
    else
        read = ReadHeaders(image.slots, path, ctx.fs);
    if (read.status != ReadStatus::Ok)
    {
        code = ctx.Fail(kFileError, LoadFailedMessage(path, read));
        return std::nullopt;
    }
    image.unshown = read.unshown;
    // The window says what it could not show of an image it loads; so does this.
    if (image.unshown.any())
        ctx.Warn(UnshownMessage(path, image.slots, image.unshown, &ShownTitle));
    return image;
}

} // namespace

std::optional<LoadedImage> LoadImage(const Context& ctx, const std::string& path, int& code)
{
    return ReadImage(ctx, path, true, code);
}

std::optional<LoadedImage> LoadHeaders(const Context& ctx, const std::string& path, int& code)
{
    return ReadImage(ctx, path, false, code);
}

// Holds one entry or none: the one whose body was cut short in the file, in the list form that
// WriteDestination takes.
std::vector<SlotRecord> ZeroFilledOf(const LoadedImage& image)
{
    std::vector<SlotRecord> zeroFilled;
    if (const std::optional<SlotRecord> cut = ZeroFilledEntry(image.slots, image.unshown))
        zeroFilled.push_back(*cut);
    return zeroFilled;
}

bool ReadInputFile(const Context& ctx, const std::string& path, std::size_t limit, FileBytes& into,
                   int& code)
{
    // One save's bytes, never one seen half written.
    ctx.fs.ReadFileSettled(path, limit, into);
    if (!into.ok())
    {
        ReadResult failed;
        // A file that opened but failed while being read gets a different message from one that
        // could not be opened.
        failed.status = into.opened ? ReadStatus::CannotRead : ReadStatus::CannotOpen;
        failed.error = into.error;
        code = ctx.Fail(kFileError, LoadFailedMessage(path, failed));
        return false;
    }
    return true;
}

std::optional<Destination> LoadDestination(const Context& ctx, const std::string& path,
                                           bool missingIsEmpty, int& code)
{
    Destination dest;
    dest.path = path;
    // The result stays in dest.file, and WriteDestination passes it to the save as held, so the
    // edit and the save work from the same reading of the file.
    dest.file = LockAndRead(path, ctx.fs);
    if (dest.file.disk.error != 0)
    {
        code = ctx.Fail(kFileError,
                        SaveFailedMessage(path, {FileStep::Inspect, dest.file.disk.error}));
        return std::nullopt;
    }
    // A missing file is not an error of the inspection above, so it is turned into ENOENT here.
    // That lets it either count as empty or go through the usual load failure message.
    const int error = dest.file.disk.id.exists ? 0 : ENOENT;
    if (error == ENOENT && missingIsEmpty)
    {
        for (SlotRecord& slot : dest.image.slots)
            ClearSlot(slot);
        dest.image.existed = false;
        return dest;
    }
    if (error != 0)
    {
        code = ctx.Fail(kFileError, LoadFailedMessage(path, {ReadStatus::CannotOpen, error, {}}));
        return std::nullopt;
    }
    // Parses the bytes already read. Opening the path a second time could give different contents
    // from those the save is checked against.
    ParsedImage parsed = ParseImage(dest.file.disk.bytes);
    dest.image.slots = std::move(parsed.slots);
    dest.image.unshown = parsed.unshown;
    return dest;
}

// Tries the name as a line number first and as a title only when it is not made of digits alone.
// An entry titled "7" can therefore be named only by its line.
std::optional<int> FindEntry(const Context& ctx, const PaneSlots& slots, const std::string& path,
                             const std::string& name, int& code)
{
    const int count = CountSlots(slots);
    if (count == 0)
    {
        code = ctx.Fail(kUsage, NoEntriesText(path));
        return std::nullopt;
    }
    if (const std::optional<long long> line = LineNumber(name))
    {
        // Compared as long long before the cast to int, so a huge number is refused and not cut
        // down to a valid line.
        if (*line >= 1 && *line <= count)
            return static_cast<int>(*line - 1);
        code = ctx.Fail(kUsage, NoLineText(path, name, EntryList(slots)));
        return std::nullopt;
    }
    std::vector<int> found;
    for (int k = 0; k < count; ++k)
    {
        if (TitleMatches(slots[static_cast<std::size_t>(k)].header, name))
            found.push_back(k);
    }
    // A title must pick out exactly one entry. When several match, the command is refused with
    // their line numbers, so the user can name one by line.
    if (found.size() == 1)
        return found.front();
    if (found.empty())
    {
        code = ctx.Fail(kUsage, NoTitleText(path, name, EntryList(slots)));
        return std::nullopt;
    }
    std::vector<std::string> lines;
    for (const int k : found)
        lines.push_back(std::to_string(k + 1));
    code = ctx.Fail(kUsage, AmbiguousTitleText(path, name, JoinedWithAnd(lines)));
    return std::nullopt;
}

// Goes on after a bad name, so one run reports each of them. On success the lines come in the
// order named, without duplicates, and code is left as it was.
std::optional<std::vector<int>> FindEntries(const Context& ctx, const PaneSlots& slots,
                                            const std::string& path,
                                            const std::vector<std::string>& names, int& code)
{
    std::vector<int> lines;
    int worst = kDone;
    for (const std::string& name : names)
    {
        // Each lookup gets its own code, so a later failure cannot overwrite a worse earlier one.
        int failed = kDone;
        const std::optional<int> k = FindEntry(ctx, slots, path, name, failed);
        if (!k)
            worst = std::max(worst, failed);
        else if (std::find(lines.begin(), lines.end(), *k) != lines.end())
            worst = std::max(worst, ctx.Fail(kUsage, NamedTwiceText(path, EntryName(slots, *k))));
        else
            lines.push_back(*k);
    }
    if (worst == kDone)
        return lines;
    code = worst;
    return std::nullopt;
}

std::string ChangeLine(const Change& change, bool dryRun)
{
    if (dryRun)
        return "Would " + change.verb + " " + change.rest + ".";
    // Only "copy" is irregular among the verbs used; the others take "d" after an e and "ed"
    // otherwise, so "delete" gives "Deleted" and "export" gives "Exported". The verb must not be
    // empty, since back() reads its last letter.
    std::string done = change.verb == "copy" ? "copied" : change.verb;
    if (change.verb != "copy")
        done += done.back() == 'e' ? "d" : "ed";
    return Capitalised(done) + " " + change.rest + ".";
}

void AddEntryArguments(Options& sub, EntryArguments& args)
{
    sub.Add("IMAGE", args.image, "The image that holds the entry").Required();
    AddEntryArgument(sub, args.entry);
}

std::optional<NamedEntry> LoadEntry(const Context& ctx, const EntryArguments& args, int& code)
{
    std::optional<LoadedImage> image = LoadImage(ctx, args.image, code);
    if (!image)
        return std::nullopt;
    const std::optional<int> k = FindEntry(ctx, image->slots, args.image, args.entry, code);
    if (!k)
        return std::nullopt;
    // The image is moved only after FindEntry has finished with its slots. The index stays right
    // because the entries keep their places.
    return NamedEntry{std::move(*image), *k};
}

void AddEntryArgument(Options& sub, std::string& entry)
{
    sub.Add("ENTRY", entry, "Its line number (1 is the first) or its exact title").Required();
}

// Kept apart from AddSaveOptions because export uses these two options but describes --force and
// --no-backup in its own words.
void AddWriteOptions(Options& sub, WriteOptions& options)
{
    sub.Flag("--dry-run", options.dryRun, "Say what would be done and write nothing");
    sub.Seconds(
        "--wait",
        [](int seconds)
        {
            // Starts from the settings in force, so only the limit changes and the rest of them is
            // kept.
            LockWait wait = CurrentLockWait();
            // Past a few weeks is as good as without end.
            wait.limitMs = std::min(seconds, 2'000'000) * 1000;
            SetLockWait(std::move(wait));
        },
        "How long to wait for another program that is saving in the image's folder before "
        "giving up (default 10; 0 gives up at once)");
}

void AddSaveOptions(Options& sub, WriteOptions& options)
{
    AddWriteOptions(sub, options);
    sub.Flag("--force", options.force,
             "Save even when it would hide the entries after one that ends the image, write "
             "zeros for a body that was cut short, replace a file that is not a save image, or "
             "drop what the file holds beyond its entries (blocks after the chain's end or "
             "its 40th, bytes after the chain that are not zero, bytes past 65,536)");
    sub.Flag("--no-backup", options.noBackup,
             "Save even when the file replaced cannot be kept as a backup");
}

// Carries on after an image that fails and returns the highest code seen, so the numeric order of
// the exit codes matters. The name heading appears only when there is more than one image.
int ForEachImage(const Context& ctx, const std::vector<std::string>& images,
                 const std::function<int(const std::string& image)>& one)
{
    int worst = kDone;
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        if (images.size() > 1)
            ctx.out << (i > 0 ? "\n" : "") << ShownName(images[i]) << ":\n";
        worst = std::max(worst, one(images[i]));
    }
    return worst;
}

BackupPlace BackupsOf(const Context& ctx)
{
    return {BackupFolder(), ctx.fs, nullptr};
}

namespace
{

// The questions answered as the flags say. A question the command line
// cannot ask is a refusal unless --force answers it.
class FlagAnswers : public SaveAnswers
{
  public:
    explicit FlagAnswers(const WriteOptions& options) : options_(options) {}
    bool Ask(const SaveQuestion& question) override
    {
        switch (question.kind())
        {
        case SaveQuestionKind::Overwrite:
            return true; // naming the file is the user's choice to replace it
        case SaveQuestionKind::NoBackup:
            return false; // --no-backup asks for no backup from the start
        default:
            return options_.force;
        }
    }

  private:
    // A reference, so the options must outlive this object; in WriteDestination both last for the
    // whole save.
    const WriteOptions& options_;
};

} // namespace

// The arms cast to int because std::visit needs the same return type from each of them.
int ExitStatus(Writing writing, const ReplaceOutcome& outcome)
{
    return std::visit(
        Each{
            [](const end::Written&) { return static_cast<int>(kDone); },
            [](const end::WouldWrite&) { return static_cast<int>(kDone); },
            [](const end::Declined& declined)
            {
                // Declining to go on without a backup counts as a file error, since the cause is
                // that the backup could not be kept. Other declined questions are refusals that
                // --force would have answered.
                return static_cast<int>(
                    declined.question.kind() == SaveQuestionKind::NoBackup ? kFileError : kRefused);
            },
            [](const end::Refused& refused)
            {
                // The generic arm takes each reason without an arm of its own, so a new one counts
                // as kRefused until it is given another code.
                return std::visit(
                    Each{
                        [](const refuse::NotWritable&) { return static_cast<int>(kFileError); },
                        [](const refuse::NoSuchBackup&) { return static_cast<int>(kUsage); },
                        [](const auto&) { return static_cast<int>(kRefused); },
                    },
                    refused.why);
            },
            [&](const end::Failed& failed)
            {
                // A file that changed before it could be replaced is a refusal for a save, but a
                // file error for an export.
                const bool changed =
                    failed.step == FailedStep::Replace && failed.file.failed == FileStep::Changed;
                return static_cast<int>(changed && writing != Writing::Export ? kRefused
                                                                              : kFileError);
            },
        },
        outcome);
}

// Prints nothing on success and leaves that to the caller. Told comes by value so that the missing
// parts can be filled in here; a backup folder set by the caller, as export does, is kept.
int Tell(const Context& ctx, Told told, const ReplaceOutcome& outcome)
{
    if (WroteOrWould(outcome))
        return kDone;
    told.front = Front::Line;
    told.title = &ShownTitle;
    if (told.folder.empty())
        told.folder = BackupsOf(ctx).folder;
    return ctx.Fail(ExitStatus(told.writing, outcome), OutcomeMessage(told, outcome));
}

// The slots are the edited entries, while dest is still the image as loaded. A dry run goes
// through RunSave too, so it can end in a refusal just as a real save can.
int WriteDestination(const Context& ctx, const WriteOptions& options, const Destination& dest,
                     const PaneSlots& slots, const std::vector<Change>& changes,
                     std::vector<SlotRecord> zeroFilled)
{
    const std::string& path = dest.path;
    SaveRequest request(slots, path, BackupsOf(ctx));
    request.policy = options.noBackup ? BackupPolicy::None : BackupPolicy::Required;
    request.held = &dest.file;
    request.dryRun = options.dryRun;
    request.zeroFilled = std::move(zeroFilled);
    // DEST may hold a cut-short body of its own, so it joins those the caller brought from another
    // image.
    if (const std::optional<SlotRecord> own = ZeroFilledEntry(dest.image.slots, dest.image.unshown))
        request.zeroFilled.push_back(*own);
    FlagAnswers answers(options);
    const ReplaceOutcome outcome = RunSave(request, answers);
    if (!WroteOrWould(outcome))
    {
        Told told;
        told.writing = Writing::Save;
        told.path = path;
        told.slots = &slots;
        return Tell(ctx, std::move(told), outcome);
    }
    // Taken from the outcome and not from the option, so the wording follows what RunSave reports.
    // The change lines come only after success, so a failed save does not claim changes it did not
    // make.
    const bool dryRun = As<end::WouldWrite>(outcome) != nullptr;
    for (const Change& change : changes)
        ctx.out << ChangeLine(change, dryRun) << '\n';
    ctx.out << (dryRun ? DryRunText() : SavedText(path, CountSlots(slots))) << '\n';
    return kDone;
}

} // namespace tarnwick::cli
