/*
 * Turns the result of a save, export or restore into the sentences a user reads. OutcomeMessage
 * takes a finished write: it hands a refusal to RefusalMessage, an unanswered question on the
 * command line to DeclinedMessage, and a failed step to SaveFailedMessage or to a text about the
 * backup. SaveQuestionText words the facts of a question once; SaveQuestionAsked adds the window's
 * closing question to them, and DeclinedMessage wraps them with the flag that answers it. The
 * functions share no state, so what a message needs beyond the outcome travels in Told.
 */
#include "display/save_messages.h"

#include "display/backup_messages.h"
#include "display/load_messages.h"
#include "display/settings_messages.h"
#include "io/paths.h"
#include "io/refusals.h"

#include <cerrno>

namespace tarnwick
{

namespace
{

// A lock another writer did not let go of, naming the folder it is on.
std::string LockHeldText(const std::string& path)
{
    // The lock is on the folder, so the sentence names the image's folder and not the image. It is
    // a clause without a full stop, since SaveFailedMessage goes on after it.
    return "another program is saving in the folder " + QuotedName(FolderOf(path)) +
           " and did not finish in the time allowed (it may be stuck or stopped)";
}

// The size refusal of a file read whole, without a full stop.
std::string TooLargeToReadText()
{
    // Integer division drops any part of a MiB: a limit of 3,500,000 bytes would be told as 3 MiB.
    return "the file is too large to read: more than " +
           std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB, which no image can be";
}

// "no entries", "1 entry", "3 entries".
std::string EntriesText(int n)
{
    // Zero is a word here, so that the sentences built on it read "holds no entries".
    if (n == 0)
        return "no entries";
    return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

} // namespace

std::string LockWaitMessage(const std::string& held)
{
    // held is named as it is given, without FolderOf, because the caller passes the very thing
    // that is locked; LockHeldText starts from an image's path instead.
    return "Waiting for another program that is saving in " + QuotedName(held) + " to finish...";
}

std::string TooLargeMessage(const std::string& path, std::int32_t blockBytes)
{
    return "Could not save " + QuotedName(path) + ": the destination's entries take " +
           std::to_string(blockBytes) + " bytes, but only " + std::to_string(kMaxBlockBytes) +
           " bytes fit in an image. Nothing was written.";
}

// Each case sets reason to a clause without a full stop, and the last line puts it between the
// file's name and "Nothing was changed".
std::string SaveFailedMessage(const std::string& path, const FileResult& result)
{
    std::string reason;
    switch (result.failed)
    {
    case FileStep::Changed:
        reason = "the file changed on disk while it was being written";
        break;
    case FileStep::Access:
        // This step is explained by result.access alone; result.error is not looked at.
        reason = result.access == WriteAccess::NotYours ? "the file is not yours to write"
                                                        : "the file is read-only";
        break;
    case FileStep::Owner:
        reason = "the new file could not keep the owner, group and permissions of the old one (" +
                 ErrorReason(result.error) + ")";
        break;
    // Two error values get words of their own at this step: EFBIG, for a file too large to be read
    // whole, and kLockHeld, for a lock that was not released. Any other goes through WriteReason.
    case FileStep::Inspect:
        // The read of the file there refused it whole.
        reason = result.error == EFBIG ? TooLargeToReadText() : WriteReason(result.error);
        // This replaces the reason set just above, so it has to come after it. The folder can be
        // named here because path is at hand, which WriteReason is not given.
        if (result.error == kLockHeld)
            reason = LockHeldText(path);
        break;
    default:
        reason = WriteReason(result.error);
        break;
    }
    return "Could not save " + QuotedName(path) + ": " + reason + ". Nothing was changed.";
}

std::string HiddenEntriesText(const HiddenEntries& hidden, const std::string& title)
{
    const std::string entries = hidden.hidden == 1
                                    ? "the entry after it"
                                    : "the " + std::to_string(hidden.hidden) + " entries after it";
    // Lines are counted from 1, as the user counts them in the list.
    return "Entry " + std::to_string(hidden.line + 1) + ", " + Quoted(title) +
           ", ends the image when it is read: " + entries +
           " would not be seen the next time the image is loaded.";
}

std::string OverwriteQuestion(const std::string& path)
{
    return "File " + QuotedName(path) + " already exists, do you wish to overwrite?";
}

// Gives facts, not a question, except for Overwrite, whose text is a whole question already. The
// other texts end in a full stop, because the callers put a further sentence straight after them.
std::string SaveQuestionText(const SaveQuestion& q, const PaneSlots& slots, TitleForm title)
{
    // line counts from 0 and is not checked here, so it must be a valid index into slots. The
    // result is already quoted.
    const auto titleOf = [&](int line)
    { return Quoted(title(slots[static_cast<std::size_t>(line)].header)); };
    // std::visit needs a case for every alternative of q.what, so a new kind of question does not
    // compile until it is worded here.
    return std::visit(
        Each{
            [&](const ask::HidesEntries& a)
            {
                // The title goes in unquoted because HiddenEntriesText quotes it; titleOf here
                // would quote it twice.
                return HiddenEntriesText(
                    a.hidden, title(slots[static_cast<std::size_t>(a.hidden.line)].header));
            },
            [&](const ask::ZeroFilled& a)
            {
                return "Entry " + std::to_string(a.line + 1) + ", " + titleOf(a.line) +
                       ", was cut short in the file it was read from: saving writes the bytes "
                       "missing from its body as zeros.";
            },
            [&](const ask::ChangedOnDisk&)
            {
                return QuotedName(q.path) +
                       " has changed on disk since it was loaded. Saving replaces those changes; "
                       "the version on disk is kept as a backup.";
            },
            [&](const ask::NotAnImage& a)
            {
                // An empty file has no first bytes to speak of, so it is told apart from one that
                // begins with the wrong ones.
                return QuotedName(q.path) + " is not a Marlix save image: " +
                       (a.empty ? "it is empty." : "it does not begin with D7 31 A7 57.");
            },
            [&](const ask::DropsBlocks& a)
            {
                std::vector<std::string> parts;
                // Stays true only while each lost part is a block after the chain's end or past
                // the fortieth. One lost part of another kind turns the wording from "holds
                // blocks" to "holds bytes".
                bool onlyBlocks = true;
                for (const Finding& finding : LoadFindings(slots, a.unshown))
                {
                    // Findings that a save does not lose are passed over before they can be listed
                    // or change onlyBlocks.
                    if (!DroppedBySave(finding.kind))
                        continue;
                    parts.push_back(DroppedPart(finding));
                    onlyBlocks = onlyBlocks && (finding.kind == FindingKind::AfterChainEnd ||
                                                finding.kind == FindingKind::PastForty);
                }
                return QuotedName(q.path) + (onlyBlocks ? " holds blocks" : " holds bytes") +
                       " that were not loaded: " + JoinedWithAnd(parts) +
                       ". Saving over it loses them.";
            },
            [&](const ask::Overwrite&) { return OverwriteQuestion(q.path); },
            [&](const ask::ReplacesOther& a)
            { return QuotedName(q.path) + " holds " + EntriesText(a.there) + "."; },
            [&](const ask::OverAnImage& a)
            {
                // For 0 entries the sentence ends "loses it", meaning the file; for 1, "loses the
                // 1 entry it holds"; for 3, "loses the 3 entries it holds".
                return QuotedName(q.path) +
                       " is a Marlix save image: a block file written over it " + "loses " +
                       (a.entries == 0 ? std::string("it")
                        : a.entries == 1
                            ? std::string("the 1 entry it holds")
                            : "the " + std::to_string(a.entries) + " entries it holds") +
                       ".";
            },
            [&](const ask::NoBackup& a) { return BackupFailedText(q.path, a.folder, a.error); },
        },
        q.what);
}

// Titles are shown in the window's form throughout. The closing words depend on the kind, because
// a text that already asks something must not get a second question.
std::string SaveQuestionAsked(const SaveQuestion& q, const PaneSlots& slots)
{
    switch (q.kind())
    {
    case SaveQuestionKind::Overwrite:
        return OverwriteQuestion(q.path);
    case SaveQuestionKind::ReplacesOther:
    {
        // The pointer is used without a null test because the case has just matched the kind.
        const ask::ReplacesOther& a = *q.as<ask::ReplacesOther>();
        // With 3 entries there and 2 shown, the whole reads: "holds 3 entries. Replace them with
        // the 2 entries shown?" With none there, "them" becomes "the file", since there are no
        // entries to refer to.
        return SaveQuestionText(q, slots, &WindowTitle) + " Replace " +
               (a.there == 0   ? "the file"
                : a.there == 1 ? "it"
                               : "them") +
               " with " +
               (a.shown == 0 ? std::string("no entries")
                             : "the " + EntriesText(a.shown) + " shown") +
               "?";
    }
    case SaveQuestionKind::NoBackup:
    {
        const ask::NoBackup& a = *q.as<ask::NoBackup>();
        return BackupFailedQuestion(q.path, a.folder, a.error);
    }
    // These two are about what the file is, so the question is whether to replace it, where the
    // default asks whether to save.
    case SaveQuestionKind::NotAnImage:
    case SaveQuestionKind::OverAnImage:
        return SaveQuestionText(q, slots, &WindowTitle) + " Replace it anyway?";
    default:
        break;
    }
    return SaveQuestionText(q, slots, &WindowTitle) + " Save anyway?";
}

std::string UnsavedEditsQuestion(const std::string& path)
{
    return path.empty()
               ? std::string("The Destination holds changes that are not saved. Save them first?")
               : "The Destination holds changes that are not saved to " + QuotedName(path) +
                     ". Save them first?";
}

std::string ExistingFilesQuestion(const std::string& folder, const std::vector<std::string>& names,
                                  std::size_t files)
{
    // At most five names are spelled out and the rest are counted: seven names give five and then
    // "2 more", which JoinedWithAnd joins as the last item.
    constexpr std::size_t kNamed = 5;
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < names.size() && i < kNamed; ++i)
        shown.push_back(QuotedName(names[i]));
    if (names.size() > kNamed)
        shown.push_back(std::to_string(names.size() - kNamed) + " more");
    // names holds the files already there and files is the size of the whole export: 3 of 3 gives
    // "All 3", 2 of 3 gives "2 of the 3".
    const std::string which =
        names.size() == files ? "All " + std::to_string(files)
                              : std::to_string(names.size()) + " of the " + std::to_string(files);
    return which + " block files are in " + QuotedName(folder) +
           " already: " + JoinedWithAnd(shown) +
           ". Replace them all, skip them, or cancel the export?";
}

std::string ExportedMessage(const std::string& folder, int written, int skipped)
{
    std::string text = "Wrote " + Counted(written, "block file", "block files") + " to " +
                       QuotedName(folder) + ".";
    // The second sentence appears only when something was skipped, so an export without clashes
    // ends after the count written.
    if (skipped > 0)
        text += " Skipped " + Counted(skipped, "file that was", "files that were") + " there.";
    return text;
}

std::string ExportRefusedMessage(const std::string& what, const std::string& path,
                                 const std::string& reason)
{
    // reason must be a clause that can follow "as a block file" and has no full stop of its own,
    // such as BlockFileReason gives. An empty path leaves out the "to" part.
    return "Could not export " + what + (path.empty() ? "" : " to " + QuotedName(path)) +
           ": import would not take it back, since as a block file " + reason +
           ". Nothing was written.";
}

std::string ExportOverItsImageMessage(const std::string& path)
{
    return "Could not export to " + QuotedName(path) +
           ": it is the image the entry is read from. Nothing was written.";
}

std::string ExportOverAnOpenImageMessage(const std::string& path)
{
    return "Could not export to " + QuotedName(path) +
           ": it is an image open in the window. Nothing was written.";
}

namespace
{

// A restore's backup as the user named it: by number, or by name.
std::string AskedBackup(const Told& told)
{
    // A name wins over a number: backupNumber is read only when backupName is empty.
    return told.backupName.empty() ? std::to_string(told.backupNumber)
                                   : QuotedName(told.backupName);
}

// Why a writer refused.
std::string RefusalMessage(const Told& told, const Refusal& why)
{
    const std::string& path = told.path;
    // As with the questions, each refusal needs a case here to compile. The two about settings
    // give "" because OutcomeMessage sends settings elsewhere before it gets this far.
    return std::visit(
        Each{
            [&](const refuse::TooLarge& r) { return TooLargeMessage(path, r.blockBytes); },
            [&](const refuse::NotABlock& r)
            { return ExportRefusedMessage(told.what, path, BlockFileReason(r.back)); },
            [&](const refuse::OverItsImage&) { return ExportOverItsImageMessage(path); },
            [&](const refuse::OverAnOpenImage&) { return ExportOverAnOpenImageMessage(path); },
            [&](const refuse::NoSuchBackup&)
            {
                // Three cases, in this order: no list at all, an empty list, and a list without
                // the backup asked for. The null test must stay first, as the later ones
                // dereference the pointer.
                if (told.available == nullptr)
                    return NoBackupsText(path, told.folder);
                if (told.available->backups.empty())
                    return NoBackupsText(path, told.folder, told.available->elsewhere);
                // Other backups do exist here, so the message names the one asked for and those
                // that can be had.
                return NoSuchBackupText(path, AskedBackup(told), AvailableText(*told.available));
            },
            [&](const refuse::UnsureImage&)
            { return UnsureBackupMessage(path, told.restored.number); },
            [&](const refuse::Gone& r) { return BackupGoneMessage(path, r.path); },
            [&](const refuse::NotWhole& r)
            {
                // The backup's number and path come from told.restored, while the refusal itself
                // brings only what is wrong with its contents.
                return NotWholeBackupText(told.restored.number, told.restored.path,
                                          NotWholeText(r.whole, r.length));
            },
            [&](const refuse::NotWritable& r) { return SaveFailedMessage(path, r.file); },
            // Refusals of a setting alone, said by SettingsFailedMessage.
            [](const refuse::BadValue&) { return std::string(); },
            [](const refuse::BadName&) { return std::string(); },
        },
        why);
}

// The question a write stopped at, as the command line says it: the flag
// that answers it.
std::string DeclinedMessage(const Told& told, const SaveQuestion& question)
{
    // Stands in when told.slots is null, so that slots can be a plain reference below. It must
    // live as long as that reference.
    const PaneSlots none{};
    const PaneSlots& slots = told.slots != nullptr ? *told.slots : none;
    // A backup that could not be kept is tested first for each kind of write, because --no-backup
    // answers it, while the other questions are answered with --force.
    const auto* noBackup = question.as<ask::NoBackup>();
    switch (told.writing)
    {
    case Writing::Save:
        if (noBackup != nullptr)
            return BackupRefusedText(SaveQuestionText(question, slots, told.title), "save");
        return SaveRefusedText(told.path, SaveQuestionText(question, slots, told.title));
    case Writing::Export:
        if (noBackup != nullptr)
            return BackupRefusedText(BackupFailedText(told.path, told.folder, noBackup->error),
                                     "export");
        // Writing over an image gets its own text, since SaveQuestionText tells how many entries
        // would be lost; every other question of an export is told as a file of that name
        // existing.
        if (question.kind() == SaveQuestionKind::OverAnImage)
            return ExportOverAnImageText(SaveQuestionText(question, slots, told.title));
        return ExportOverAFileText(told.path);
    case Writing::Restore:
        if (noBackup != nullptr)
            return BackupRefusedText(BackupFailedText(told.path, told.folder, noBackup->error),
                                     "restore");
        // The verb is passed on so that both the refusal and the advice say "restore".
        return SaveRefusedText(told.path, SaveQuestionText(question, slots, told.title), "restore");
    case Writing::Setting:
        break;
    }
    return {}; // a setting asks nothing
}

} // namespace

std::string OutcomeMessage(const Told& told, const ReplaceOutcome& outcome)
{
    // Settings leave first: further down, their refusals would come out as "" and the user would
    // be told nothing.
    if (told.writing == Writing::Setting)
        return SettingsFailedMessage(told.path, outcome);
    // An empty result means there is nothing for the caller to show, as after a write that
    // succeeded.
    return std::visit(
        Each{
            [](const end::Written&) { return std::string(); },
            [](const end::WouldWrite&) { return std::string(); },
            // The window's user answered the question; the command line names
            // the flag that answers it.
            [&](const end::Declined& declined) {
                // Only the command line gets text for a declined question.
                return told.front == Front::Line ? DeclinedMessage(told, declined.question)
                                                 : std::string();
            },
            [&](const end::Refused& refused) { return RefusalMessage(told, refused.why); },
            [&](const end::Failed& failed)
            {
                // The two steps that concern backups name the folder or the backup that failed;
                // the rest break out to SaveFailedMessage, which names the file being written.
                switch (failed.step)
                {
                case FailedStep::ListBackups:
                    return BackupFolderUnreadableText(told.folder, failed.file.error);
                case FailedStep::ReadBackup:
                    return BackupUnreadableText(told.restored.number, told.restored.path,
                                                failed.file.error);
                case FailedStep::ReadThere:
                case FailedStep::Lock:
                case FailedStep::Replace:
                    break;
                }
                return SaveFailedMessage(told.path, failed.file);
            },
        },
        outcome);
}

std::string SaveRefusedText(const std::string& path, const std::string& reason,
                            const std::string& verb)
{
    // reason must be a full sentence with its full stop, since another follows directly. With verb
    // "restore" the text opens "Could not restore" and ends "give --force to restore anyway."
    return "Could not " + verb + " " + QuotedName(path) + ". " + reason +
           " Nothing was written; give --force to " + verb + " anyway.";
}

std::string BackupRefusedText(const std::string& reason, const std::string& verb)
{
    // reason opens the message, so it has to say by itself which file and folder are meant.
    return reason + " Nothing was written; give --no-backup to " + verb + " without one.";
}

std::string ExportOverAFileText(const std::string& file)
{
    return "Could not export to " + QuotedName(file) +
           ": a file of that name exists. Nothing was written; give --force to replace it, "
           "keeping it as a backup.";
}

std::string ExportOverAnImageText(const std::string& reason)
{
    // No file is named here because reason, as SaveQuestionText words it for an image, begins with
    // the file's name.
    return "Could not export: " + reason +
           " Nothing was written; give --force to replace it, keeping it as a backup.";
}

} // namespace tarnwick
