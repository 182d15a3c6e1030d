/*
 * Words what the program tells or asks the user about loading, checking, saving, exporting,
 * importing, restoring, merging and comparing images. The functions take results that are already
 * worked out and give back text. Outcome functions such as SaveOutcomeMessage choose by how the
 * work ended and pass the details to a sentence function shared by several endings; an empty
 * string from them means there is no failure sentence for that ending. For a save,
 * SaveQuestionText states the fact and SaveQuestionAsked adds the question to it. Slots and lines
 * are counted from 0 in the data and told from 1.
 */
#include "display/messages.h"

#include "display/codepage.h"
#include "display/details.h"
#include "display/listing.h"
#include "io/paths.h"
#include "io/refusals.h"

#include <algorithm>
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

// A lock another writer did not let go of, naming the folder it is on.
std::string LockHeldText(const std::string& path)
{
    return "another program is saving in the folder " + QuotedName(FolderOf(path)) +
           " and did not finish in the time allowed (it may be stuck or stopped)";
}

} // namespace

std::string LockWaitMessage(const std::string& held)
{
    return "Waiting for another program that is saving in " + QuotedName(held) + " to finish...";
}

namespace
{

// The size refusal of a file read whole, without a full stop.
std::string TooLargeToReadText()
{
    // The division drops a remainder, so the limit is told in whole MiB: one of 67108864 bytes
    // would read as 64 MiB.
    return "the file is too large to read: more than " +
           std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB, which no image can be";
}

std::string QuotedList(const std::vector<std::string>& names)
{
    // The names are quoted one by one before they are joined, which keeps a comma within a name
    // apart from the commas of the list.
    std::vector<std::string> quoted;
    for (const std::string& name : names)
        quoted.push_back(QuotedName(name));
    return JoinedWithAnd(quoted);
}

// "no entries", "1 entry", "3 entries".
std::string EntriesText(int n)
{
    if (n == 0)
        return "no entries";
    return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

} // namespace

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string QuotedName(std::string_view bytes)
{
    return Quoted(ShownName(bytes));
}

std::string JoinedWithAnd(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        // For the last item i + 1 equals the size, so it gets " and " and those between get ", ".
        // With two items the second is the last, and no comma appears.
        if (i > 0)
            text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

std::string ErrorReason(int error)
{
    // The reasons start with a small letter and end without a full stop, since callers put them
    // behind a colon or in brackets and go on after them. Values that have no case here get the C
    // library's words below.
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
    // The k codes are refusals of the program itself, passed in the same int as an errno value. A
    // new one needs a case here, or strerror is asked about a number it does not know, and a value
    // unlike those of the other cases.
    case kLinkNotFollowed:
        return "it is a symbolic link in a shared folder that anyone may write, made by neither "
               "you nor the folder's owner, so it is not followed";
    case kFolderNotYours:
        return "the folder belongs to another user";
    case kFolderOpenToOthers:
        return "other users may write to the folder";
    case kFolderNotReadable:
        return "you may write in the file's folder but not read it, so other writers of the file "
               "could not be kept apart";
    case kFolderAboveNotYours:
        return "a folder above it belongs to another user, who could put a folder of theirs in "
               "its place";
    case kFolderAboveOpenToOthers:
        return "other users may write to a folder above it, and could put a folder of theirs in "
               "its place";
    case kFileKeepsChanging:
        return "another program keeps changing the file";
    case kLockWaitCancelled:
        return "you stopped waiting for another program that is saving in the file's folder";
    case kLockHeld:
        return "another program is saving in the file's folder and did not finish in the time "
               "allowed (it may be stuck or stopped)";
    case EMFILE:
    case ENFILE:
        return "too many files are open";
    case EBUSY:
    case ETXTBSY:
        return "the file is in use by another program, perhaps the emulator; close it there or "
               "try again";
    // Reached when a step failed without leaving an error number. strerror would describe 0 as no
    // error, which contradicts a message that begins with "Could not".
    case 0:
        return "an unknown error occurred";
    default:
        break;
    }
    // The text is copied into a string at once, as the library may reuse its buffer, and the first
    // letter can then be changed.
    std::string text = std::strerror(error);
    // The test for an empty text comes first, before the first letter is looked at. Letters
    // outside A to Z are left as they are, so a translated text passes unchanged.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string LoadFailedMessage(const std::string& path, const ReadResult& result)
{
    // Two verbs cover the failures: "open" for CannotOpen, "read" for the rest. The result of a
    // read that went well must not come here, as it would be told as a failure.
    const char* verb = result.status == ReadStatus::CannotOpen ? "open" : "read";
    return std::string("Could not ") + verb + " " + QuotedName(path) + ": " +
           ErrorReason(result.error) + ". Nothing was loaded.";
}

std::string MoreThan40Message(const std::string& path)
{
    return QuotedName(path) + " holds more than 40 entries. Only the first 40 entries were loaded.";
}

std::string WindowTitle(const BlockHeader& header)
{
    // The title's bytes are turned from code page 1252 into UTF-8, so they can stand in the same
    // text as the file names. The function has the shape of a TitleForm, and SaveQuestionAsked
    // passes it as one.
    return Cp1252ToUtf8(TitleText(header));
}

namespace
{

std::string Counted(std::int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A block as check names it: the first 40 are the entries the window lists.
std::string BlockName(const Finding& f, const PaneSlots& slots, TitleForm title)
{
    // Within the range the block has a slot, and so a title to quote; outside it the number has to
    // do. Block 39 is told as entry 40 and block 40 as "block 41".
    if (f.block >= 0 && f.block < kMaxEntries)
        return "entry " + std::to_string(f.block + 1) + " " +
               Quoted(title(slots[static_cast<std::size_t>(f.block)].header));
    return "block " + std::to_string(f.block + 1);
}

// How much of a body the file holds, as both a load and check say it.
std::string CutBodyPart(const Finding& f)
{
    // The header is part of both counts and no part of the body, so it is taken off. The file may
    // end before the header does, and the clamp then gives 0 in place of a negative number. The
    // type is spelled out for std::max because both of its arguments must have one type.
    const std::int64_t there = std::max<std::int64_t>(0, f.count - kHeaderSize);
    return "only " + std::to_string(there) + " of its " + std::to_string(f.expected - kHeaderSize) +
           " body bytes are there";
}

// One sentence of a load's warning.
std::string LoadSentence(const std::string& path, const Finding& f, const PaneSlots& slots,
                         TitleForm title)
{
    // Gives the number and the quoted title with a comma after the number, as a phrase set inside
    // a sentence. The block must have a slot, since its number is used as an index without a test.
    const auto entry = [&](int block)
    {
        return "entry " + std::to_string(block + 1) + ", " +
               Quoted(title(slots[static_cast<std::size_t>(block)].header));
    };
    // Kinds that a load does not speak of reach the default and give an empty string.
    // UnshownMessage relies on that to pass them over.
    switch (f.kind)
    {
    case FindingKind::NoMagic:
        return QuotedName(path) +
               " does not begin as a Marlix save image; the entries shown are what could be read "
               "from it.";
    case FindingKind::PastForty:
        return MoreThan40Message(path);
    case FindingKind::AfterChainEnd:
        // substr(1) drops the small "e" that the lambda's text begins with, so the sentence can
        // start with "Entry". The count is of the blocks behind the chain's end, and a count of 1
        // changes both the noun and the verb.
        return "E" + entry(f.block).substr(1) + ", ends the chain of " + QuotedName(path) + ": " +
               (f.count == 1 ? std::string("the block after it")
                             : "the " + std::to_string(f.count) + " blocks after it") +
               ", from offset " + std::to_string(f.offset) +
               (f.count == 1 ? ", was not loaded." : ", were not loaded.");
    case FindingKind::BodyCut:
        return QuotedName(path) + " ends inside the body of " + entry(f.block) + ", at offset " +
               std::to_string(f.offset) + ": " + CutBodyPart(f) +
               ", and the rest was loaded as zeros.";
    // The count is of the bytes that are not zero. A count of 1 changes the verb and turns "from
    // offset" into "at offset".
    case FindingKind::FillerBytes:
        return QuotedName(path) + " holds " + Counted(f.count, "byte", "bytes") +
               (f.count == 1 ? " that is not zero after the end of its chain, at offset "
                             : " that are not zero after the end of its chain, from offset ") +
               std::to_string(f.offset) + ": a save writes zeros there.";
    case FindingKind::TrailingBytes:
        return QuotedName(path) + " goes on for " + Counted(f.count, "byte", "bytes") +
               " past offset " + std::to_string(f.offset) +
               ", where an image ends: a save does not keep " + (f.count == 1 ? "it." : "them.");
    default:
        break;
    }
    return {};
}

// What a save over a file loses of it, as the part of a sentence.
std::string DroppedPart(const Finding& f)
{
    // Gives a part of a sentence, which SaveQuestionText joins with others. It filters with
    // DroppedBySave first, so that the empty string of the default does not end up in the list.
    switch (f.kind)
    {
    case FindingKind::AfterChainEnd:
        return (f.count == 1 ? std::string("the block")
                             : "the " + std::to_string(f.count) + " blocks") +
               " after the end of its chain, from offset " + std::to_string(f.offset);
    case FindingKind::PastForty:
        // No number of blocks is told: f.count is the length of the whole chain, as FindingLine
        // words it, and not how many blocks are lost.
        return "the blocks after its 40th, from offset " + std::to_string(f.offset);
    case FindingKind::FillerBytes:
        return f.count == 1 ? "1 byte after the end of its chain that is not zero, at offset " +
                                  std::to_string(f.offset)
                            : std::to_string(f.count) +
                                  " bytes after the end of its chain that are not zero, from "
                                  "offset " +
                                  std::to_string(f.offset);
    case FindingKind::TrailingBytes:
        return "the " + Counted(f.count, "byte", "bytes") + " past offset " +
               std::to_string(f.offset);
    default:
        break;
    }
    return {};
}

} // namespace

std::string UnshownMessage(const std::string& path, const PaneSlots& slots, const Unshown& unshown,
                           TitleForm title)
{
    // Stays empty when there is no finding to speak of, and the caller can take that as nothing to
    // warn about.
    std::string text;
    for (const Finding& finding : LoadFindings(slots, unshown))
    {
        // In a file that is no image, what follows its chain is no image's
        // either: replacing it is asked about as a whole.
        if (unshown.noMagic && DroppedBySave(finding.kind))
            continue;
        // The sentence is made once, tested and then added. The space is put before it when text
        // already holds something, so a single sentence has none around it.
        if (const std::string sentence = LoadSentence(path, finding, slots, title);
            !sentence.empty())
            text += (text.empty() ? "" : " ") + sentence;
    }
    return text;
}

std::string FindingLine(const Finding& f, const PaneSlots& slots, TitleForm title)
{
    // The kinds are listed without a default, which lets the compiler warn here when a new one has
    // no words. "here" in the texts is the offset the caller prints in front of them.
    switch (f.kind)
    {
    case FindingKind::NoMagic:
        return "the file does not begin with the magic D7 31 A7 57.";
    case FindingKind::Length:
        return "the file is " + std::to_string(f.count) + " bytes long, not " +
               std::to_string(kImageSize) + ".";
    case FindingKind::BodyCut:
        return "the file ends inside the body of " + BlockName(f, slots, title) + ": " +
               CutBodyPart(f) + ".";
    case FindingKind::PastForty:
        // A count marked atLeast is a lower bound, and leaving out the two words would state a
        // wrong length.
        return "the chain holds " + std::string(f.atLeast ? "at least " : "") +
               std::to_string(f.count) + " blocks; the reader loads only the first " +
               std::to_string(kMaxEntries) + ", and the rest begins here.";
    case FindingKind::AfterChainEnd:
        return BlockName(f, slots, title) + " ends the chain, so the reader never reaches the " +
               Counted(f.count, "block", "blocks") + " from here.";
    case FindingKind::HeaderCut:
        return "the file ends inside the header here: only " + std::to_string(f.count) +
               " of its " + std::to_string(kHeaderSize) + " bytes are there.";
    case FindingKind::FillerCount:
        // The two numbers come from different places: expected is what the filler itself claims,
        // count is what the file holds behind it.
        return "the end filler gives " + std::to_string(f.expected) + " zero bytes, but " +
               std::to_string(f.count) + " bytes follow it.";
    case FindingKind::FillerBytes:
        return Counted(f.count, "byte", "bytes") + " after the end of the chain " +
               (f.count == 1 ? "is not zero, here" : "are not zero, the first here") +
               "; a save writes zeros there.";
    case FindingKind::TrailingBytes:
        return "the file holds " + Counted(f.count, "byte", "bytes") +
               " from here on, past where an image ends; a save does not keep " +
               (f.count == 1 ? "it." : "them.");
    }
    return {};
}

std::string TooLargeMessage(const std::string& path, std::int32_t blockBytes)
{
    // Both numbers are of block bytes, the space that entries take, and not of the image's full
    // length.
    return "Could not save " + QuotedName(path) + ": the destination's entries take " +
           std::to_string(blockBytes) + " bytes, but only " + std::to_string(kMaxBlockBytes) +
           " bytes fit in an image. Nothing was written.";
}

std::string SaveFailedMessage(const std::string& path, const FileResult& result)
{
    std::string reason;
    // The step that failed decides the words, because an error number alone does not tell enough.
    // Changed and Access have no use for it, Owner puts it in brackets, and the other steps take
    // their reason from it. A result without a failure would fall to the default and be told as
    // one.
    switch (result.failed)
    {
    case FileStep::Changed:
        reason = "the file changed on disk while it was being written";
        break;
    case FileStep::Access:
        // NotYours is told apart from the rest, and other values of access read as a read-only
        // file.
        reason = result.access == WriteAccess::NotYours ? "the file is not yours to write"
                                                        : "the file is read-only";
        break;
    case FileStep::Owner:
        reason = "the new file could not keep the owner, group and permissions of the old one (" +
                 ErrorReason(result.error) + ")";
        break;
    // The same EFBIG is worded by ErrorReason as a file that would grow too large. That fits a
    // write, but at this step the file already there was too large to be read.
    case FileStep::Inspect:
        // The read of the file there refused it whole.
        reason = result.error == EFBIG ? TooLargeToReadText() : WriteReason(result.error);
        // Replaces the reason set just above, so it has to come after it. ErrorReason can speak of
        // "the file's folder" at best, while here the path is known and the folder can be named.
        if (result.error == kLockHeld)
            reason = LockHeldText(path);
        break;
    default:
        // WriteReason and not ErrorReason, since in the steps that come here ENOENT is about the
        // folder and not about a file still to be made.
        reason = WriteReason(result.error);
        break;
    }
    return "Could not save " + QuotedName(path) + ": " + reason + ". Nothing was changed.";
}

std::string BlockFileReason(const BlockFileRead& read)
{
    const auto bytes = [](std::int64_t n) { return std::to_string(n) + " bytes"; };
    // The three statuses without a reason are listed rather than left to a default, so the
    // compiler can warn about a new status that has no words. Ok has nothing to explain, and the
    // other two are told by BlockFileMessage with their error.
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
        return "it is a whole image, not one block";
    case BlockFileStatus::TooLong:
        return "it is not one whole block, since it holds " + bytes(read.length) +
               ", more than any block can";
    case BlockFileStatus::SizeMismatch:
        // Both sizes are told because either may be the wrong one. A header that gives 500 in a
        // file of 480 reads "gives a size of 500 bytes but the file holds 480".
        return "it is not one whole block, since its header gives a size of " +
               bytes(read.block.header.size) + " but the file holds " + std::to_string(read.length);
    case BlockFileStatus::NoBody:
        return "its header gives a size of " + bytes(read.block.header.size) +
               ", too small for a block with a body, and an image's chain of blocks would " +
               "end at it";
    }
    return {};
}

namespace
{

std::string Counted(int n, const char* one, const char* many)
{
    // Takes an int count as an exact match, so calls with an int from here on choose it over the
    // 64-bit one above. The text is the same from both.
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string ExistingFilesQuestion(const std::string& folder, const std::vector<std::string>& names,
                                  std::size_t files)
{
    // The names are cut at five so that a large export still gives a question of readable length.
    constexpr std::size_t kNamed = 5;
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < names.size() && i < kNamed; ++i)
        shown.push_back(QuotedName(names[i]));
    // The rest is added as one more item at the end, so JoinedWithAnd sets its "and" before it.
    // With 8 names the list is five names "and 3 more"; with exactly 5 nothing is added.
    if (names.size() > kNamed)
        shown.push_back(std::to_string(names.size() - kNamed) + " more");
    // files is the number the export would write and names are those already there. With 8 of 12
    // the text begins "8 of the 12", and with 12 of 12 it begins "All 12".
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
    // The verb is part of the counted words, since it changes with the number: "1 file that was
    // there", "3 files that were there". Nothing is said when no file was skipped.
    if (skipped > 0)
        text += " Skipped " + Counted(skipped, "file that was", "files that were") + " there.";
    return text;
}

std::string ImportedMessage(int entries)
{
    return "Imported " + Counted(entries, "entry", "entries") + " into the Destination.";
}

std::string ExportRefusedMessage(const std::string& what, const std::string& path,
                                 const std::string& reason)
{
    // An empty path leaves out the "to" part, for an export that has no file name to tell. what
    // goes in as it is, so the caller does its quoting. reason has to go on from "as a block
    // file", as BlockFileReason's "it is ..." phrases do.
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

std::string BlockFileMessage(const std::string& path, const BlockFileRead& read,
                             std::string_view imageHint)
{
    // A file that could not be opened or read has an error number in place of a reason. It has to
    // leave here, because BlockFileReason gives an empty string for both statuses.
    if (read.status == BlockFileStatus::CannotOpen || read.status == BlockFileStatus::CannotRead)
        return std::string("Could not ") +
               (read.status == BlockFileStatus::CannotOpen ? "open " : "read ") + QuotedName(path) +
               ": " + ErrorReason(read.error) + ". Nothing was imported.";
    // A whole image is the one case with something else to do, and imageHint names it, as the way
    // to open an image differs between front ends. In the other cases the string is empty and the
    // sentence closes without it.
    const std::string hint =
        read.status == BlockFileStatus::Image ? "; " + std::string(imageHint) : "";
    return "Could not import " + QuotedName(path) + ": " + BlockFileReason(read) + hint +
           ". Nothing was imported.";
}

std::string ImportRefusedMessage(const std::string& path, const char* windowText)
{
    // The space after windowText, without a full stop before it, means that windowText has to end
    // with one. It is joined to a string and so must not be null.
    return "Could not import " + QuotedName(path) + ": " + windowText + " Nothing was imported.";
}

std::string NotImportedMessage(const std::vector<std::string>& images,
                               const std::vector<std::string>& others)
{
    // Both lists go into one, images first, with the reason in brackets behind each name. The verb
    // below follows the size of this joined list and not of either part.
    std::vector<std::string> named;
    for (const std::string& image : images)
        named.push_back(QuotedName(image) + " (an image; drop it alone to open it)");
    for (const std::string& other : others)
        named.push_back(QuotedName(other) + " (not a block file)");
    return "Only block files are imported from a drop of block files, so " + JoinedWithAnd(named) +
           (named.size() == 1 ? " was" : " were") + " not taken.";
}

std::string NoBackupsMessage(const std::string& path, const std::string& folder)
{
    return QuotedName(path) + " has no backups in " + QuotedName(folder) + ".";
}

std::string BackupFolderUnreadableMessage(const std::string& folder, int error)
{
    return "Could not read the backup folder " + QuotedName(folder) + ": " + ErrorReason(error) +
           ".";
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
    // hidden.line is used as an index without a test, so it must be a slot of the pane that is
    // being saved.
    const BlockHeader& header = slots[static_cast<std::size_t>(hidden.line)].header;
    return HiddenEntriesText(hidden, WindowTitle(header)) + " Save anyway?";
}

std::string BackupFailedText(const std::string& path, const std::string& folder, int error)
{
    // Making a backup is a write, so WriteReason is used: a missing backup folder is then told as
    // a missing folder and not as a missing file.
    return "Could not keep a backup of " + QuotedName(path) + " in the backup folder " +
           QuotedName(folder) + ": " + WriteReason(error) + ".";
}

std::string BackupFailedQuestion(const std::string& path, const std::string& folder, int error)
{
    // The fact and the question are kept apart, as SaveQuestionText needs the fact alone.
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
// Lets Each{...} find its base types from the lambdas it is given, whose types have no names that
// could be written out.
template <class... F> Each(F...) -> Each<F...>;

} // namespace

std::string OverwriteQuestion(const std::string& path)
{
    // This is a whole question already, which is why SaveQuestionAsked adds nothing to it.
    return "File " + QuotedName(path) + " already exists, do you wish to overwrite?";
}

std::string SaveQuestionText(const SaveQuestion& q, const PaneSlots& slots, TitleForm title)
{
    const auto titleOf = [&](int line)
    { return Quoted(title(slots[static_cast<std::size_t>(line)].header)); };
    // visit calls the lambda that takes the kind of question held in q.what. They must share one
    // return type, std::string, or the call does not compile. Capturing by reference is enough, as
    // the chosen lambda has finished before this function returns.
    return std::visit(
        Each{
            [&](const ask::HidesEntries& a)
            {
                // The title goes in without quotes because HiddenEntriesText adds them; titleOf
                // would have them put on twice.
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
                // An empty file lacks the magic too, but saying so would hide the simpler reason,
                // so it gets words of its own.
                return QuotedName(q.path) + " is not a Marlix save image: " +
                       (a.empty ? "it is empty." : "it does not begin with D7 31 A7 57.");
            },
            [&](const ask::DropsBlocks& a)
            {
                std::vector<std::string> parts;
                // Starts true and turns false at the first loss that is not of blocks. It decides
                // between "holds blocks" and "holds bytes", and the second also covers a mix of
                // both.
                bool onlyBlocks = true;
                for (const Finding& finding : LoadFindings(slots, a.unshown))
                {
                    // A finding that a save does not make worse is passed over before it can add
                    // an empty part or change onlyBlocks.
                    if (!DroppedBySave(finding.kind))
                        continue;
                    parts.push_back(DroppedPart(finding));
                    onlyBlocks = onlyBlocks && (finding.kind == FindingKind::AfterChainEnd ||
                                                finding.kind == FindingKind::PastForty);
                }
                // The parts form one list within the sentence. A file that loses two blocks and
                // some trailing bytes reads "holds bytes that were not loaded: the 2 blocks after
                // ... and the ... bytes past offset ...".
                return QuotedName(q.path) + (onlyBlocks ? " holds blocks" : " holds bytes") +
                       " that were not loaded: " + JoinedWithAnd(parts) +
                       ". Saving over it loses them.";
            },
            [&](const ask::Overwrite&) { return OverwriteQuestion(q.path); },
            [&](const ask::ReplacesOther& a)
            { return QuotedName(q.path) + " holds " + EntriesText(a.there) + "."; },
            [&](const ask::OverAnImage& a)
            {
                // An image without entries still loses something, the image itself, so "loses it"
                // stands there in place of a count of 0.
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

std::string SaveQuestionAsked(const SaveQuestion& q, const PaneSlots& slots)
{
    // The kind decides how the fact becomes a question. Overwrite is a question by itself, the
    // kinds that replace a file ask about replacing, NoBackup asks about going on without one, and
    // the rest get " Save anyway?".
    switch (q.kind())
    {
    case SaveQuestionKind::Overwrite:
        return OverwriteQuestion(q.path);
    case SaveQuestionKind::ReplacesOther:
    {
        // as gives a pointer, which can be used without a test because kind() has just named this
        // very type.
        const ask::ReplacesOther& a = *q.as<ask::ReplacesOther>();
        // there is the number of entries in the file and shown the number in the pane. With 3
        // there and 0 shown it asks "Replace them with no entries?"; with 0 there and 2 shown,
        // "Replace the file with the 2 entries shown?".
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
        // Not built on SaveQuestionText as its neighbours are, since BackupFailedQuestion already
        // joins the same fact to its own question.
        return BackupFailedQuestion(q.path, a.folder, a.error);
    }
    case SaveQuestionKind::NotAnImage:
    case SaveQuestionKind::OverAnImage:
        // What is at stake here is the whole file and not a part of it, so the question is about
        // replacing.
        return SaveQuestionText(q, slots, &WindowTitle) + " Replace it anyway?";
    default:
        break;
    }
    return SaveQuestionText(q, slots, &WindowTitle) + " Save anyway?";
}

std::string NotWholeText(Wholeness whole, std::size_t length)
{
    // Gives a reason to be set behind a colon, without a full stop. length is used for WrongLength
    // alone, and Whole gives an empty string, as there is nothing to explain.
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
    // Endings where nothing went wrong, and Declined, where the user chose, give an empty string.
    // The others share two sentences, so a failed save reads alike whatever stopped it.
    switch (outcome.end)
    {
    case SaveEnd::TooLarge:
        return TooLargeMessage(path, outcome.blockBytes);
    case SaveEnd::CannotRead:
    case SaveEnd::CannotLock:
        // These endings carry just an error number. It is wrapped as a failure of the Inspect
        // step, because that step has the words for a lock that is held and for a file too large
        // to read.
        return SaveFailedMessage(path, {FileStep::Inspect, outcome.error});
    case SaveEnd::Changed:
    case SaveEnd::NotWritable:
    case SaveEnd::FileError:
        // Here the file layer has filled in a full result, with the step and the access, and it is
        // passed on unchanged.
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
        // outcome.back is a read of the block that was to be written, and its status explains why
        // import would refuse it.
        return ExportRefusedMessage(what, path, BlockFileReason(outcome.back));
    case ExportEnd::OverItsImage:
        return ExportOverItsImageMessage(path);
    case ExportEnd::OverAnOpenImage:
        return ExportOverAnOpenImageMessage(path);
    case ExportEnd::CannotRead:
    case ExportEnd::CannotLock:
        // As for a save, the bare error is told as a failed Inspect step, which can name the
        // folder of a held lock.
        return SaveFailedMessage(path, {FileStep::Inspect, outcome.error});
    case ExportEnd::Changed:
    case ExportEnd::NotWritable:
    case ExportEnd::FileError:
        return SaveFailedMessage(path, outcome.file);
    case ExportEnd::Written:
    case ExportEnd::WouldWrite:
    case ExportEnd::Declined:
    // Gives no text here although it is a failure: this function has neither the backup folder nor
    // anything else that BackupFailedText needs, so the caller has to word it.
    case ExportEnd::BackupFailed:
        break;
    }
    return {};
}

std::string RestoreOutcomeMessage(const std::string& path, const RestoreResult& result)
{
    // Two refusals belong to restoring alone and have words here; failures to read, lock or write
    // the image go through the sentence of a failed save. The remaining statuses give an empty
    // string.
    switch (result.status)
    {
    case RestoreStatus::UnsureImage:
        return "Could not restore backup " + std::to_string(result.restored.number) + " of " +
               QuotedName(path) +
               ": it was made by an older Tarnwick, whose names another image of the same name "
               "shares, so it cannot be told which image it belongs to. Nothing was written.";
    case RestoreStatus::Gone:
        // Names the backup's own file as well as the image, since it is the backup that is
        // missing. The number comes from kBackupsKept, so the words follow a change of it.
        return "Could not restore " + QuotedName(result.restored.path) + " to " + QuotedName(path) +
               ": that backup is no longer there. It was removed after it was listed, perhaps "
               "by a save, which keeps only the " +
               std::to_string(kBackupsKept) + " newest. Nothing was written.";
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
    // Each case sets a reason without a full stop, and the sentence around it is built once at the
    // end. There is no case for success: it would fall to the default and be told as a failed
    // write.
    switch (result.status)
    {
    case SettingStatus::BadValue:
        reason = "the path holds a line break";
        break;
    case SettingStatus::CannotRead:
        reason = "the file could not be read";
        // An error of 0 means that no cause is known. The test keeps "an unknown error occurred"
        // from being hung on a reason that stands well without it.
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
    return "Could not remember the choice in the settings file " + QuotedName(settingsFile) + ": " +
           reason + ".";
}

std::string OneImageMessage(const std::string& taken, const std::vector<std::string>& others)
{
    return "A pane holds one image at a time, so only " + QuotedName(taken) + " was taken. " +
           QuotedList(others) + (others.size() == 1 ? " was" : " were") + " not opened.";
}

std::string NotLocalMessage(const std::vector<std::string>& names)
{
    return "Only files on this computer can be opened. " + QuotedList(names) +
           (names.size() == 1 ? " was" : " were") + " not opened.";
}

std::string UnsavedEditsQuestion(const std::string& path)
{
    // An empty path is a Destination that has no file yet, so there is no name to put into the
    // question.
    return path.empty()
               ? std::string("The Destination holds changes that are not saved. Save them first?")
               : "The Destination holds changes that are not saved to " + QuotedName(path) +
                     ". Save them first?";
}

std::string OutsideChangeNotice(OutsideChange change, const std::string& name,
                                const std::string& reason)
{
    // Only the Unreadable text uses reason, which must come without a full stop. None leaves the
    // switch for the empty string.
    switch (change)
    {
    case OutsideChange::Reloaded:
        return QuotedName(name) + " changed on disk and was read again.";
    case OutsideChange::KeptEdits:
        return QuotedName(name) +
               " changed on disk. Your edits are kept; Save asks before it replaces the file.";
    case OutsideChange::Gone:
        return QuotedName(name) + " is no longer on disk. The list shows what was read.";
    case OutsideChange::Unreadable:
        return QuotedName(name) + " cannot be read now: " + reason +
               ". The list shows what was read.";
    case OutsideChange::None:
        break;
    }
    return {};
}

namespace
{

std::string TitlesOf(const PaneSlots& slots, const std::vector<int>& lines, TitleForm title)
{
    // lines are slot numbers and must belong to the pane given as slots; numbers of the other pane
    // would quote the wrong titles.
    std::vector<std::string> names;
    for (const int k : lines)
        names.push_back(Quoted(title(slots[static_cast<std::size_t>(k)].header)));
    return JoinedWithAnd(names);
}

std::string TitlesOf(const std::vector<SlotRecord>& entries, TitleForm title)
{
    // For entries that bring their header with them, as those of a merge do, so no pane is needed
    // to look them up.
    std::vector<std::string> names;
    for (const SlotRecord& r : entries)
        names.push_back(Quoted(title(r.header)));
    return JoinedWithAnd(names);
}

std::string CountedEntries(std::size_t n)
{
    // Zero reads as "0 entries" here, where EntriesText says "no entries".
    return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

} // namespace

const char* NewerRefusalText(NewerRefusal refusal)
{
    // The phrases go into brackets behind a title in CopyNewerMessage, which is why they are not
    // sentences. The text is not the caller's to free.
    switch (refusal)
    {
    case NewerRefusal::Cfg:
        return kCfgRule;
    case NewerRefusal::Limit:
        return kLimitRule;
    case NewerRefusal::Space:
        return "it would not fit in the image";
    }
    return "";
}

std::string PlayTimeDifference(std::int64_t frames)
{
    // The sign goes first: the words around the result say which side is ahead, and PlayTime
    // rounds a negative count down. Both -90 and 90 give "00:00:01 (90 frames)", as 90 frames hold
    // one full second.
    const std::int64_t n = frames < 0 ? -frames : frames;
    return PlayTime(n) + " (" + std::to_string(n) + (n == 1 ? " frame)" : " frames)");
}

std::string StandingWords(const EntryStanding& s, const std::string& here, const std::string& there)
{
    // here and there are the names of the two sides as the caller wants them read. An entry that
    // is older here is told as newer there, so the sentence names the side that is ahead, and the
    // sign of s.frames plays no part.
    switch (s.standing)
    {
    case Standing::OnlyHere:
        return "only in " + here;
    case Standing::OnlyThere:
        return "only in " + there;
    case Standing::Same:
        return "the same in both";
    case Standing::NewerHere:
        return "newer in " + here + " by " + PlayTimeDifference(s.frames);
    case Standing::OlderHere:
        return "newer in " + there + " by " + PlayTimeDifference(s.frames);
    case Standing::Differs:
        return "the same play time in both, but other bytes";
    }
    return "";
}

std::string MarkText(const EntryStanding& s)
{
    // Speaks from the Source's side, where "here" is the Source. OnlyThere gives an empty string,
    // because such an entry has no line in the Source that could carry the mark.
    switch (s.standing)
    {
    case Standing::OnlyHere:
        return "New: not in the Destination";
    case Standing::Same:
        return "The same as in the Destination";
    case Standing::NewerHere:
        return "Newer than in the Destination by " + PlayTimeDifference(s.frames);
    case Standing::OlderHere:
        return "Older than in the Destination by " + PlayTimeDifference(s.frames);
    case Standing::Differs:
        return "Differs from the Destination at the same play time";
    case Standing::OnlyThere:
        break;
    }
    return "";
}

namespace
{

std::string LineNumbers(const std::vector<int>& lines)
{
    std::vector<std::string> numbers;
    for (const int k : lines)
        numbers.push_back(std::to_string(k + 1));
    return (lines.size() == 1 ? "line " : "lines ") + JoinedWithAnd(numbers);
}

} // namespace

std::string LineMarkText(const LineMark& mark, Pane pane)
{
    const bool source = pane == Pane::Source;
    // Ends the text before standings and repeats are looked at, since neither matters for an entry
    // that is not copied.
    if (mark.neverCopied)
        return "CFG: the emulator's settings, never copied";
    std::string text;
    // A mark may come without a standing. The text is then empty so far, and the notes on repeats
    // below can still fill it.
    if (mark.standing != nullptr)
    {
        // The Source takes MarkText, and the Destination needs its own words, as "here" is then
        // the Destination: NewerHere means that it has more play time than the Source. OnlyThere
        // has no branch and leaves the text empty.
        if (source)
            text = MarkText(*mark.standing);
        else if (mark.standing->standing == Standing::OnlyHere)
            text = "Only here: not in the Source";
        else if (mark.standing->standing == Standing::Same)
            text = "The same as in the Source";
        else if (mark.standing->standing == Standing::NewerHere)
            text =
                "More play time than in the Source by " + PlayTimeDifference(mark.standing->frames);
        else if (mark.standing->standing == Standing::OlderHere)
            text =
                "Less play time than in the Source by " + PlayTimeDifference(mark.standing->frames);
        else if (mark.standing->standing == Standing::Differs)
            text = "Differs from the Source at the same play time";
    }
    // Appends to text through the reference and sets "; " just where something already stands.
    // Either note below can therefore come first or follow the standing.
    const auto add = [&text](const std::string& part)
    { text += text.empty() ? part : "; " + part; };
    if (mark.sameHere.size() > 1)
        add("held " + std::to_string(mark.sameHere.size()) + " times in this list, on " +
            LineNumbers(mark.sameHere));
    // "there" is the other list, so the name is the opposite of the pane given. A single line
    // there is not mentioned.
    if (mark.sameThere.size() > 1)
        add(std::string(source ? "the Destination" : "the Source") + " holds it on " +
            LineNumbers(mark.sameThere));
    return text;
}

std::vector<MarkMeaning> MarkLegend()
{
    // One legend serves both lists, so the words do not lean on one side and say what a mark means
    // in the Destination where that differs.
    return {
        {MarkKind::New, "New: the Source holds a save the Destination lacks (in the Destination: "
                        "only here)"},
        {MarkKind::Same, "The same: both lists hold this save, byte for byte"},
        {MarkKind::More, "Newer: more play time than the other list's copy"},
        {MarkKind::Less, "Older: less play time than the other list's copy"},
        {MarkKind::Differs, "Differs: the same play time, other bytes"},
        {MarkKind::Repeated, "Dot: the list holds this save more than once"},
        {MarkKind::NeverCopied, "CFG: the emulator's settings, never copied"},
    };
}

std::string CopyNewerMessage(const CopyNewerResult& r, const PaneSlots& source, TitleForm title)
{
    // Takes the source slot out of each copy. Titles are read from the Source pane for replaced
    // entries too, so the names told are those of the copies that went in.
    const auto sourceLines = [](const std::vector<NewerCopy>& copies)
    {
        std::vector<int> lines;
        for (const NewerCopy& c : copies)
            lines.push_back(c.source);
        return lines;
    };
    // Each list that is not empty adds one whole sentence, in a fixed order: copied, replaced,
    // refused, left alone.
    std::vector<std::string> parts;
    if (!r.copied.empty())
        parts.push_back("Copied " + TitlesOf(source, sourceLines(r.copied), title) +
                        " to the Destination.");
    if (!r.replaced.empty())
        parts.push_back("Replaced the older " + TitlesOf(source, sourceLines(r.replaced), title) +
                        " in the Destination.");
    if (!r.refused.empty())
    {
        // Refused entries are built by hand and not through TitlesOf, because each one has its own
        // reason in brackets behind its title.
        std::vector<std::string> refused;
        for (const NewerRefused& x : r.refused)
            refused.push_back(
                Quoted(title(source[static_cast<std::size_t>(x.entry.source)].header)) + " (" +
                NewerRefusalText(x.refusal) + ")");
        parts.push_back("Not copied: " + JoinedWithAnd(refused) + ".");
    }
    if (!r.differing.empty())
        parts.push_back("Left alone: " + TitlesOf(source, sourceLines(r.differing), title) +
                        (r.differing.size() == 1 ? " has" : " have") +
                        " the same play time in both images but other bytes.");
    // Tested after the four lists, as just their being empty together means that there was nothing
    // to do. Refused or differing entries are still told, even when nothing was copied.
    if (parts.empty())
        return "Nothing to copy: the Destination holds every Source entry, with as much play "
               "time or more.";
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

std::string MergedMessage(const std::string& path, const MergeResult& r, TitleForm title,
                          const std::string& fileChanges)
{
    // The first sentence stands in any case. The lists that follow each add a sentence when they
    // hold something, so a merge without conflicts stays short.
    std::string text = "Merged the Destination's edits with " + QuotedName(path) + " as it is now.";
    // fileChanges is a phrase without a full stop, in the form ChangesText gives. It tells what
    // came from the file, and the sentences after it tell what came from the user's edits.
    if (!fileChanges.empty())
        text += " From the file: " + fileChanges + ".";
    if (!r.added.empty())
        text += " Added " + TitlesOf(r.added, title) + ".";
    if (!r.removed.empty())
        text += " Deleted " + TitlesOf(r.removed, title) + ".";
    if (!r.changed.empty())
        text += " Kept your copy of " + TitlesOf(r.changed, title) + ".";
    // From here on come the conflicts, where the file and the user had both changed something.
    // First the entries deleted here but changed there, which stay.
    if (!r.keptChanged.empty())
        text += " Kept " + TitlesOf(r.keptChanged, title) +
                ", which you deleted: the file's copy changed since it was loaded.";
    // Changed on both sides, with the file's copy staying; r.changed above holds those where the
    // user's copy stayed.
    if (!r.notTaken.empty())
        text += " Kept the file's copy of " + TitlesOf(r.notTaken, title) +
                ": it changed there as well as here.";
    // The reverse of keptChanged: changed here but gone from the file, and the user's copy stays.
    if (!r.keptRemoved.empty())
        text += " Kept your copy of " + TitlesOf(r.keptRemoved, title) +
                ", which the file no longer holds.";
    return text + " Nothing is written until you Save.";
}

std::string MergeRefusedMessage(const std::string& path, const MergeResult& r)
{
    std::string why;
    switch (r.status)
    {
    // A merge that went through is no refusal, so it leaves before the sentence that says nothing
    // was changed.
    case MergeStatus::Merged:
        return "";
    case MergeStatus::TooMany:
        // r.entries is cast to an unsigned type for the count, so it must not be negative.
        why = "the result would hold " + CountedEntries(static_cast<std::size_t>(r.entries)) +
              ", more than 40";
        break;
    case MergeStatus::TooLarge:
        why = "the result would take " + std::to_string(r.blockBytes) +
              " bytes, more than an image holds (" + std::to_string(kMaxBlockBytes) + ")";
        break;
    case MergeStatus::NotAnImage:
        why = "the file is no longer an image";
        break;
    case MergeStatus::CannotRead:
        why = ErrorReason(r.error);
        break;
    }
    return "Could not merge with " + QuotedName(path) + ": " + why + ". Nothing was changed.";
}

std::string ChangesText(const EntryChanges& c, const PaneSlots& older, const PaneSlots& newer,
                        TitleForm title)
{
    // Gives a phrase and not an empty string, so a caller that puts a label such as "Since: " in
    // front still has something to show.
    if (c.none())
        return "no entry changed";
    std::vector<std::string> parts;
    // The numbers in c belong to different panes: added entries are slots of newer, removed ones
    // are slots of older. Giving the panes the wrong way round would quote other titles or leave
    // the range.
    if (!c.added.empty())
        parts.push_back("added " + TitlesOf(newer, c.added, title));
    if (!c.removed.empty())
        parts.push_back("removed " + TitlesOf(older, c.removed, title));
    for (const EntryStanding& s : c.changed)
    {
        // A changed entry is in both panes, and its title is taken from newer, whose slot is
        // s.here.
        const std::string name = Quoted(title(newer[static_cast<std::size_t>(s.here)].header));
        // A positive difference means more play time in newer. With 3600 frames the part reads
        // "played 00:01:00 (3600 frames) more", and the word at the end carries the sign that
        // PlayTimeDifference drops.
        if (s.frames > 0)
            parts.push_back(name + " played " + PlayTimeDifference(s.frames) + " more");
        else if (s.frames < 0)
            parts.push_back(name + " played " + PlayTimeDifference(s.frames) + " less");
        else
            parts.push_back(name + " changed at the same play time");
    }
    std::string text;
    // A semicolon parts the changes, as a part may itself hold commas and an "and".
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "; ") + part;
    return text;
}

std::string BackupChangedText(const StepChanges& step, const PaneSlots* older,
                              const PaneSlots* newer, TitleForm title)
{
    // Without the older pane there is nothing to compare, and no text is shown. This test and the
    // next have to come before the pointers are followed at the end.
    if (older == nullptr)
        return "";
    // Either sign is enough: a step that is not known, or a newer side that could not be read.
    if (!step.known || newer == nullptr)
        return "Then: not known, as neither a newer backup nor the image can be read";
    // A negative step.newer stands for the image as it is now, so the changes are those made since
    // the backup. Otherwise the next backup is the other side, and they were made then.
    return std::string(step.newer < 0 ? "Since: " : "Then: ") +
           ChangesText(step.changes, *older, *newer, title);
}

std::string BackupAgainstLaterText(const StepChanges& step, const PaneSlots* older,
                                   const PaneSlots* newer, TitleForm title)
{
    if (older == nullptr)
        return "";
    if (!step.known || newer == nullptr)
        return "Against later saves: not known, as neither a newer backup nor the image can be "
               "read";
    // These are the same changes that BackupChangedText tells, now seen from the backup's side.
    // What was added later is what the backup lacks, and what was removed later is what it still
    // holds.
    const EntryChanges& c = step.changes;
    const std::string against =
        step.newer < 0 ? "Against the image now: " : "Against the next backup: ";
    // Without a change the two sides hold the same, which here is said of the entries and not of
    // the changes.
    if (c.none())
        return against + "the same entries";
    std::vector<std::string> parts;
    if (!c.added.empty())
        parts.push_back("lacks " + TitlesOf(*newer, c.added, title) + ", added later");
    if (!c.removed.empty())
        parts.push_back("holds " + TitlesOf(*older, c.removed, title) + ", removed later");
    for (const EntryStanding& s : c.changed)
    {
        const std::string name = Quoted(title((*newer)[static_cast<std::size_t>(s.here)].header));
        // The direction is turned round, as s.frames tells how far the later side is ahead. A
        // value of 600 therefore says that the backup has "00:00:10 (600 frames) less play time".
        if (s.frames == 0)
            parts.push_back(name + " has other bytes at the same play time");
        else
            parts.push_back(name + " has " + PlayTimeDifference(s.frames) +
                            (s.frames > 0 ? " less" : " more") + " play time");
    }
    std::string text = against;
    // The separator depends on the index and not on text being empty, because text already holds
    // the label in front.
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : "; ") + parts[i];
    return text;
}

std::string ChangedOnDiskMergeQuestion(const SaveQuestion& question, const PaneSlots& slots,
                                       const std::string& fileChanges)
{
    // Takes the fact without the closing question of SaveQuestionAsked, since "Save anyway?" does
    // not fit a choice of three answers.
    std::string text = SaveQuestionText(question, slots, &WindowTitle);
    // When the changes in the file are not known, fileChanges is empty and the sentence is left
    // out, while the question stays whole.
    if (!fileChanges.empty())
        text += " In the file since then: " + fileChanges + ".";
    return text + " Yes saves over it, No keeps it and saves nothing, and Merge puts your edits "
                  "into it as it is now, for you to look at before you save.";
}

} // namespace tarnwick
