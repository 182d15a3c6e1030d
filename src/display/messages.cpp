#include "display/messages.h"

#include "display/codepage.h"
#include "display/listing.h"

#include <cerrno>
#include <cstring>

namespace tarnwick
{

namespace
{

// ENOENT while writing means the folder is missing: the file itself is about
// to be made.
std::string WriteReason(int error)
{
    return error == ENOENT ? "the folder does not exist" : ErrorReason(error);
}

std::string QuotedList(const std::vector<std::string>& names)
{
    std::vector<std::string> quoted;
    for (const std::string& name : names)
        quoted.push_back(Quoted(name));
    return JoinedWithAnd(quoted);
}

} // namespace

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string JoinedWithAnd(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

std::string ErrorReason(int error)
{
    switch (error)
    {
    case ENOENT:
        return "the file does not exist";
    // The file layer's own refusal of a pipe, socket or device.
    case EINVAL:
        return "it is not an ordinary file";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case EISDIR:
        return "a folder has that name";
    case EACCES:
    case EPERM:
        return "permission denied";
    case ENOSPC:
        return "the disk is full";
#ifdef EDQUOT // Windows has no disk quotas in errno
    case EDQUOT:
        return "the disk quota is used up";
#endif
    case EFBIG:
        return "the file would grow larger than allowed";
    case EROFS:
        return "the disk is read-only";
    case EIO:
        return "the device reported an input/output error";
    case ENAMETOOLONG:
        return "the name is too long";
    case ELOOP:
        return "the path has too many symbolic links";
    case EMFILE:
    case ENFILE:
        return "too many files are open";
    case EBUSY:
    case ETXTBSY:
        return "the file is in use";
    case 0:
        return "an unknown error occurred";
    default:
        break;
    }
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string LoadFailedMessage(const std::string& path, const ReadResult& result)
{
    const char* verb = result.status == ReadStatus::CannotOpen ? "open" : "read";
    return std::string("Could not ") + verb + " " + Quoted(path) + ": " +
           ErrorReason(result.error) + ". Nothing was loaded.";
}

std::string MoreThan40Message(const std::string& path)
{
    return Quoted(path) + " holds more than 40 entries. Only the first 40 entries were loaded.";
}

std::string WindowTitle(const BlockHeader& header)
{
    return Cp1252ToUtf8(TitleText(header));
}

std::string UnshownMessage(const std::string& path, const PaneSlots& slots, const Unshown& unshown,
                           TitleForm title)
{
    std::vector<std::string> said;
    if (unshown.moreThan40())
        said.push_back(MoreThan40Message(path));
    if (unshown.afterEndAt >= 0)
    {
        const int last = CountSlots(slots) - 1;
        const std::string blocks =
            unshown.afterEnd == 1 ? "the block after it"
                                  : "the " + std::to_string(unshown.afterEnd) + " blocks after it";
        said.push_back("Entry " + std::to_string(last + 1) + ", " +
                       Quoted(title(slots[static_cast<std::size_t>(last)].header)) +
                       ", ends the chain of " + Quoted(path) + ": " + blocks + ", from offset " +
                       std::to_string(unshown.afterEndAt) +
                       (unshown.afterEnd == 1 ? ", was not loaded." : ", were not loaded."));
    }
    if (unshown.cutEntry >= 0)
    {
        const SlotRecord& slot = slots[static_cast<std::size_t>(unshown.cutEntry)];
        said.push_back(Quoted(path) + " ends inside the body of entry " +
                       std::to_string(unshown.cutEntry + 1) + ", " + Quoted(title(slot.header)) +
                       ", at offset " + std::to_string(unshown.cutEntryAt) + ": only " +
                       std::to_string(unshown.cutEntryHeld) + " of its " +
                       std::to_string(slot.data.size()) +
                       " body bytes are there, and the rest was loaded as zeros.");
    }
    std::string text;
    for (const std::string& sentence : said)
        text += (text.empty() ? "" : " ") + sentence;
    return text;
}

std::string TooLargeMessage(const std::string& path, std::int32_t blockBytes)
{
    return "Could not save " + Quoted(path) + ": the destination's entries take " +
           std::to_string(blockBytes) + " bytes, but only " + std::to_string(kMaxBlockBytes) +
           " bytes fit in an image. Nothing was written.";
}

std::string SaveFailedMessage(const std::string& path, const FileResult& result)
{
    std::string reason;
    switch (result.failed)
    {
    case FileStep::Changed:
        reason = "the file changed on disk while it was being written";
        break;
    case FileStep::Access:
        reason = result.access == WriteAccess::NotYours ? "the file is not yours to write"
                                                        : "the file is read-only";
        break;
    case FileStep::Owner:
        reason = "the new file could not keep the owner, group and permissions of the old one (" +
                 ErrorReason(result.error) + ")";
        break;
    default:
        reason = WriteReason(result.error);
        break;
    }
    return "Could not save " + Quoted(path) + ": " + reason + ". Nothing was changed.";
}

std::string BlockFileReason(const BlockFileRead& read)
{
    const auto bytes = [](std::int64_t n) { return std::to_string(n) + " bytes"; };
    switch (read.status)
    {
    case BlockFileStatus::Ok:
    case BlockFileStatus::CannotOpen:
    case BlockFileStatus::CannotRead:
        break;
    case BlockFileStatus::Empty:
        return "it is empty";
    case BlockFileStatus::TooShort:
        return "it is not one whole block, since it holds " + bytes(read.length) +
               ", fewer than a block's " + std::to_string(kHeaderSize) + "-byte header";
    case BlockFileStatus::Image:
        return "it is a whole image, not one block; open it with Load instead";
    case BlockFileStatus::TooLong:
        return "it is not one whole block, since it holds " + bytes(read.length) +
               ", more than any block can";
    case BlockFileStatus::SizeMismatch:
        return "it is not one whole block, since its header gives a size of " +
               bytes(read.block.header.size) + " but the file holds " + std::to_string(read.length);
    case BlockFileStatus::NoBody:
        return "its header gives a size of " + bytes(read.block.header.size) +
               ", too small for a block with a body, and an image's chain of blocks would " +
               "end at it";
    }
    return {};
}

std::string ExportRefusedMessage(const std::string& what, const std::string& path,
                                 const std::string& reason)
{
    return "Could not export " + what + (path.empty() ? "" : " to " + Quoted(path)) +
           ": import would not take it back, since as a block file " + reason +
           ". Nothing was written.";
}

std::string ExportOverItsImageMessage(const std::string& path)
{
    return "Could not export to " + Quoted(path) +
           ": it is the image the entry is read from. Nothing was written.";
}

std::string BlockFileMessage(const std::string& path, const BlockFileRead& read)
{
    if (read.status == BlockFileStatus::CannotOpen || read.status == BlockFileStatus::CannotRead)
        return std::string("Could not ") +
               (read.status == BlockFileStatus::CannotOpen ? "open " : "read ") + Quoted(path) +
               ": " + ErrorReason(read.error) + ". Nothing was imported.";
    return "Could not import " + Quoted(path) + ": " + BlockFileReason(read) +
           ". Nothing was imported.";
}

std::string ImportRefusedMessage(const std::string& path, const char* windowText)
{
    return "Could not import " + Quoted(path) + ": " + windowText + " Nothing was imported.";
}

std::string NotImportedMessage(const std::vector<std::string>& images,
                               const std::vector<std::string>& others)
{
    std::vector<std::string> named;
    for (const std::string& image : images)
        named.push_back(Quoted(image) + " (an image; drop it alone to open it)");
    for (const std::string& other : others)
        named.push_back(Quoted(other) + " (not a block file)");
    return "Only block files are imported from a drop of block files, so " + JoinedWithAnd(named) +
           (named.size() == 1 ? " was" : " were") + " not taken.";
}

std::string NoBackupsMessage(const std::string& path, const std::string& folder)
{
    return Quoted(path) + " has no backups in " + Quoted(folder) + ".";
}

std::string BackupFolderUnreadableMessage(const std::string& folder, int error)
{
    return "Could not read the backup folder " + Quoted(folder) + ": " + ErrorReason(error) + ".";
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

std::string HiddenEntriesQuestion(const PaneSlots& slots, const HiddenEntries& hidden)
{
    const BlockHeader& header = slots[static_cast<std::size_t>(hidden.line)].header;
    return HiddenEntriesText(hidden, WindowTitle(header)) + " Save anyway?";
}

std::string BackupFailedText(const std::string& path, const std::string& folder, int error)
{
    return "Could not keep a backup of " + Quoted(path) + " in the backup folder " +
           Quoted(folder) + ": " + WriteReason(error) + ".";
}

std::string BackupFailedQuestion(const std::string& path, const std::string& folder, int error)
{
    return BackupFailedText(path, folder, error) + " Save without a backup?";
}

namespace
{

// One function per kind of question: a new question does not build until
// its words are here.
template <class... F> struct Each : F...
{
    using F::operator()...;
};
template <class... F> Each(F...) -> Each<F...>;

} // namespace

std::string SaveQuestionText(const SaveQuestion& q, const PaneSlots& slots, TitleForm title)
{
    const auto titleOf = [&](int line)
    { return Quoted(title(slots[static_cast<std::size_t>(line)].header)); };
    return std::visit(
        Each{
            [&](const ask::HidesEntries& a)
            {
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
                return Quoted(q.path) +
                       " has changed on disk since it was loaded. Saving replaces those changes; "
                       "the version on disk is kept as a backup.";
            },
            [&](const ask::NotAnImage& a)
            {
                return Quoted(q.path) + " is not a Marlix save image: " +
                       (a.empty ? "it is empty." : "it does not begin with D7 31 A7 57.");
            },
            [&](const ask::DropsBlocks& a)
            {
                std::vector<std::string> parts;
                if (a.unshown.afterEndAt >= 0)
                    parts.push_back(
                        (a.unshown.afterEnd == 1
                             ? std::string("the block")
                             : "the " + std::to_string(a.unshown.afterEnd) + " blocks") +
                        " after the end of its chain, from offset " +
                        std::to_string(a.unshown.afterEndAt));
                if (a.unshown.moreThan40())
                    parts.push_back("the blocks after its 40th, from offset " +
                                    std::to_string(a.unshown.past40At));
                return Quoted(q.path) +
                       " holds blocks that were not loaded: " + JoinedWithAnd(parts) +
                       ". Saving over it loses them.";
            },
            [&](const ask::Overwrite&) { return std::string(kOverwriteQuestion); },
            [&](const ask::NoBackup& a) { return BackupFailedText(q.path, a.folder, a.error); },
        },
        q.what);
}

std::string SaveQuestionAsked(const SaveQuestion& q, const PaneSlots& slots)
{
    switch (q.kind())
    {
    case SaveQuestionKind::Overwrite:
        return kOverwriteQuestion;
    case SaveQuestionKind::NoBackup:
    {
        const ask::NoBackup& a = *q.as<ask::NoBackup>();
        return BackupFailedQuestion(q.path, a.folder, a.error);
    }
    case SaveQuestionKind::NotAnImage:
        return SaveQuestionText(q, slots, &WindowTitle) + " Replace it anyway?";
    default:
        break;
    }
    return SaveQuestionText(q, slots, &WindowTitle) + " Save anyway?";
}

std::string NotWholeText(Wholeness whole, std::size_t length)
{
    switch (whole)
    {
    case Wholeness::WrongLength:
        return "it is " + std::to_string(length) + " bytes long, not " + std::to_string(kImageSize);
    case Wholeness::NoMagic:
        return "it does not begin with D7 31 A7 57";
    case Wholeness::BodyCut:
        return "it ends inside the body of an entry";
    case Wholeness::Whole:
        break;
    }
    return {};
}

std::string SaveOutcomeMessage(const std::string& path, const SaveOutcome& outcome)
{
    switch (outcome.end)
    {
    case SaveEnd::TooLarge:
        return TooLargeMessage(path, outcome.blockBytes);
    case SaveEnd::CannotRead:
    case SaveEnd::CannotLock:
        return SaveFailedMessage(path, {FileStep::Inspect, outcome.error});
    case SaveEnd::Changed:
    case SaveEnd::NotWritable:
    case SaveEnd::FileError:
        return SaveFailedMessage(path, outcome.result.file);
    case SaveEnd::Saved:
    case SaveEnd::Declined:
    case SaveEnd::WouldSave:
        break;
    }
    return {};
}

std::string ExportOutcomeMessage(const std::string& what, const std::string& path,
                                 const ExportOutcome& outcome)
{
    switch (outcome.end)
    {
    case ExportEnd::NotABlock:
        return ExportRefusedMessage(what, path, BlockFileReason(outcome.back));
    case ExportEnd::OverItsImage:
        return ExportOverItsImageMessage(path);
    case ExportEnd::CannotRead:
    case ExportEnd::CannotLock:
        return SaveFailedMessage(path, {FileStep::Inspect, outcome.error});
    case ExportEnd::Changed:
    case ExportEnd::NotWritable:
    case ExportEnd::FileError:
        return SaveFailedMessage(path, outcome.file);
    case ExportEnd::Written:
    case ExportEnd::WouldWrite:
    case ExportEnd::Declined:
    case ExportEnd::BackupFailed:
        break;
    }
    return {};
}

std::string RestoreOutcomeMessage(const std::string& path, const RestoreResult& result)
{
    switch (result.status)
    {
    case RestoreStatus::CannotReadImage:
    case RestoreStatus::CannotLock:
        return SaveFailedMessage(path, {FileStep::Inspect, result.error});
    case RestoreStatus::Changed:
    case RestoreStatus::NotWritable:
    case RestoreStatus::FileError:
        return SaveFailedMessage(path, result.file);
    default:
        break;
    }
    return {};
}

std::string SettingsFailedMessage(const std::string& settingsFile, const SettingResult& result)
{
    std::string reason;
    switch (result.status)
    {
    case SettingStatus::BadValue:
        reason = "the path holds a line break";
        break;
    case SettingStatus::CannotRead:
        reason = "the file could not be read";
        if (result.file.error != 0)
            reason += ": " + ErrorReason(result.file.error);
        break;
    case SettingStatus::TooLarge:
        reason = "the file is larger than a settings file can be (" +
                 std::to_string(kMaxFileBytes / (1024 * 1024)) +
                 " MiB), so it was neither read nor changed";
        break;
    case SettingStatus::Changed:
        reason = "another program kept changing the file while it was written";
        break;
    case SettingStatus::CannotLock:
        reason =
            "the file could not be locked against other writers: " + ErrorReason(result.file.error);
        break;
    default:
        reason = WriteReason(result.file.error);
        break;
    }
    return "Could not remember the choice in the settings file " + Quoted(settingsFile) + ": " +
           reason + ".";
}

std::string OneImageMessage(const std::string& taken, const std::vector<std::string>& others)
{
    return "A pane holds one image at a time, so only " + Quoted(taken) + " was taken. " +
           QuotedList(others) + (others.size() == 1 ? " was" : " were") + " not opened.";
}

std::string NotLocalMessage(const std::vector<std::string>& names)
{
    return "Only files on this computer can be opened. " + QuotedList(names) +
           (names.size() == 1 ? " was" : " were") + " not opened.";
}

std::string UnsavedEditsQuestion(const std::string& path)
{
    return path.empty()
               ? std::string("The Destination holds changes that are not saved. Save them first?")
               : "The Destination holds changes that are not saved to " + Quoted(path) +
                     ". Save them first?";
}

std::string OutsideChangeNotice(OutsideChange change, const std::string& name,
                                const std::string& reason)
{
    switch (change)
    {
    case OutsideChange::Reloaded:
        return Quoted(name) + " changed on disk and was read again.";
    case OutsideChange::KeptEdits:
        return Quoted(name) +
               " changed on disk. Your edits are kept; Save asks before it replaces the file.";
    case OutsideChange::Gone:
        return Quoted(name) + " is no longer on disk. The list shows what was read.";
    case OutsideChange::Unreadable:
        return Quoted(name) + " cannot be read now: " + reason + ". The list shows what was read.";
    case OutsideChange::None:
        break;
    }
    return {};
}

} // namespace tarnwick
