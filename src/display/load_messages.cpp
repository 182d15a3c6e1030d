/*
 * Turns the results of reads, checks and drops into finished English text. A load's warning runs
 * over what LoadFindings makes of a pane and its Unshown record, words each finding through
 * LoadSentence and joins the sentences that are not empty, while check words one finding at a time
 * through FindingLine. Both take the count of a cut body from CutBodyPart, so they agree on it.
 * The reason a block file is refused is looked up in a table by status, and BlockFileMessage sets
 * it between the file's name and the note that nothing was imported.
 */
#include "display/load_messages.h"

#include "display/codepage.h"
#include "display/details.h"
#include "display/listing.h"

#include <algorithm>
#include <iterator>
#include <cerrno>

namespace tarnwick
{

namespace
{

// A block as check names it: the first 40 are the entries the window lists.
std::string BlockName(const Finding& f, const PaneSlots& slots, TitleForm title)
{
    // f.block counts from 0 and the words count from 1, so block 0 reads as entry 1. The range
    // test also guards the index into slots: block 40 has no slot to take a title from and reads
    // as "block 41".
    if (f.block >= 0 && f.block < kMaxEntries)
        return "entry " + std::to_string(f.block + 1) + " " +
               Quoted(title(slots[static_cast<std::size_t>(f.block)].header));
    return "block " + std::to_string(f.block + 1);
}

// How much of a body the file holds, as both a load and check say it.
std::string CutBodyPart(const Finding& f)
{
    // Both counts of the finding include the header, so its size comes off each. A file that ends
    // within the header would give a negative number, which the clamp turns into 0. A count of
    // kHeaderSize + 100 against an expected kHeaderSize + 500 reads "only 100 of its 500 body
    // bytes are there".
    const std::int64_t there = std::max<std::int64_t>(0, f.count - kHeaderSize);
    return "only " + std::to_string(there) + " of its " + std::to_string(f.expected - kHeaderSize) +
           " body bytes are there";
}

// One sentence of a load's warning.
std::string LoadSentence(const std::string& path, const Finding& f, const PaneSlots& slots,
                         TitleForm title)
{
    // There is no range test here as in BlockName, so block must be an index that slots holds.
    const auto entry = [&](int block)
    {
        return "entry " + std::to_string(block + 1) + ", " +
               Quoted(title(slots[static_cast<std::size_t>(block)].header));
    };
    // Kinds without a case here, such as Length and HeaderCut, give an empty string, which
    // UnshownMessage leaves out of the warning.
    switch (f.kind)
    {
    case FindingKind::NoMagic:
        return QuotedName(path) +
               " does not begin as a Marlix save image; the entries shown are what could be read "
               "from it.";
    case FindingKind::PastForty:
        return MoreThan40Message(path);
    case FindingKind::AfterChainEnd:
        // The lambda's text begins with a small "entry"; its first letter is cut and "E" put in
        // front, as here it opens the sentence. Block 2 with a count of 3 gives "Entry 3, ...,
        // ends the chain of ...: the 3 blocks after it, from offset ..., were not loaded."
        return "E" + entry(f.block).substr(1) + ", ends the chain of " + QuotedName(path) + ": " +
               (f.count == 1 ? std::string("the block after it")
                             : "the " + std::to_string(f.count) + " blocks after it") +
               ", from offset " + std::to_string(f.offset) +
               (f.count == 1 ? ", was not loaded." : ", were not loaded.");
    case FindingKind::BodyCut:
        return QuotedName(path) + " ends inside the body of " + entry(f.block) + ", at offset " +
               std::to_string(f.offset) + ": " + CutBodyPart(f) +
               ", and the rest was loaded as zeros.";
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

// Quotes each name before joining, so the commas and the "and" stand outside the quotes.
std::string QuotedList(const std::vector<std::string>& names)
{
    std::vector<std::string> quoted;
    for (const std::string& name : names)
        quoted.push_back(QuotedName(name));
    return JoinedWithAnd(quoted);
}

} // namespace

// What a save over a file loses of it, as the part of a sentence.
std::string DroppedPart(const Finding& f)
{
    // The phrases have no capital and no full stop, so that several can be joined into one
    // sentence. A kind that means no loss gives an empty string.
    switch (f.kind)
    {
    case FindingKind::AfterChainEnd:
        return (f.count == 1 ? std::string("the block")
                             : "the " + std::to_string(f.count) + " blocks") +
               " after the end of its chain, from offset " + std::to_string(f.offset);
    case FindingKind::PastForty:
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

std::string LoadFailedMessage(const std::string& path, const ReadResult& result)
{
    // A status other than CannotOpen is worded as a failed read, so result must be one of a read
    // that failed.
    const char* verb = result.status == ReadStatus::CannotOpen ? "open" : "read";
    return std::string("Could not ") + verb + " " + QuotedName(path) + ": " +
           ErrorReason(result.error) + ". Nothing was loaded.";
}

std::string MoreThan40Message(const std::string& path)
{
    // The 40 is written out here, while FindingLine takes it from kMaxEntries; a change of that
    // limit has to be made in these words too.
    return QuotedName(path) + " holds more than 40 entries. Only the first 40 entries were loaded.";
}

std::string UnshownMessage(const std::string& path, const PaneSlots& slots, const Unshown& unshown,
                           TitleForm title)
{
    std::string text;
    // The sentences come in the order in which LoadFindings gives the findings.
    for (const Finding& finding : LoadFindings(slots, unshown))
    {
        // In a file that is no image, what follows its chain is no image's
        // either: replacing it is asked about as a whole.
        if (unshown.noMagic && DroppedBySave(finding.kind))
            continue;
        // The test for an empty sentence keeps stray spaces out of the text. The space goes in
        // front of a sentence once something stands before it, so the result has none at either
        // end.
        if (const std::string sentence = LoadSentence(path, finding, slots, title);
            !sentence.empty())
            text += (text.empty() ? "" : " ") + sentence;
    }
    return text;
}

std::string FindingLine(const Finding& f, const PaneSlots& slots, TitleForm title)
{
    // There is no default, so a compiler that warns about unhandled enum values points here when a
    // kind is added. The return after the switch serves a value outside the enum.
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
        // With atLeast set, the count is told as a lower bound of the chain's length and not as
        // the length itself.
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

namespace
{

std::string Bytes(std::int64_t n)
{
    return std::to_string(n) + " bytes";
}

// Why a file is no block file. A file that could not be opened or read is
// told with its error instead, so those, like Ok, have no row.
struct BlockFileWords
{
    BlockFileStatus status;
    // A plain function pointer, to which a lambda converts as long as it captures nothing. What a
    // reason needs therefore has to come from read.
    std::string (*reason)(const BlockFileRead& read);
};

// The order of the rows does not matter, as they are searched by status and no status has two. A
// new status without a row builds all the same, and its reason is then an empty string.
constexpr BlockFileWords kBlockFileWords[] = {
    {BlockFileStatus::Empty, [](const BlockFileRead&) { return std::string("it is empty"); }},
    {BlockFileStatus::TooShort,
     [](const BlockFileRead& read)
     {
         return "it is not one whole block, since it holds " + Bytes(read.length) +
                ", fewer than a block's " + std::to_string(kHeaderSize) + "-byte header";
     }},
    {BlockFileStatus::Image,
     [](const BlockFileRead&) { return std::string("it is a whole image, not one block"); }},
    {BlockFileStatus::TooLong,
     [](const BlockFileRead& read)
     {
         return "it is not one whole block, since it holds " + Bytes(read.length) +
                ", more than any block can";
     }},
    {BlockFileStatus::SizeMismatch,
     [](const BlockFileRead& read)
     {
         return "it is not one whole block, since its header gives a size of " +
                Bytes(read.block.header.size) + " but the file holds " +
                std::to_string(read.length);
     }},
    {BlockFileStatus::NoBody,
     [](const BlockFileRead& read)
     {
         return "its header gives a size of " + Bytes(read.block.header.size) +
                ", too small for a block with a body, and an image's chain of blocks would " +
                "end at it";
     }},
};

} // namespace

std::string BlockFileReason(const BlockFileRead& read)
{
    // The search compares each row's status member with read.status. Without a match it gives the
    // end of the array, which must not be dereferenced, hence the test before the row is used.
    const auto row = std::ranges::find(kBlockFileWords, read.status, &BlockFileWords::status);
    return row != std::end(kBlockFileWords) ? row->reason(read) : std::string();
}

std::string BlockFileMessage(const std::string& path, const BlockFileRead& read,
                             std::string_view imageHint)
{
    // These two have no row in the table, so they have to return here; further down their reason
    // would come out empty.
    if (read.status == BlockFileStatus::CannotOpen || read.status == BlockFileStatus::CannotRead)
        return std::string("Could not ") +
               (read.status == BlockFileStatus::CannotOpen ? "open " : "read ") + QuotedName(path) +
               ": " + ErrorReason(read.error) + ". Nothing was imported.";
    // The hint is added for a whole image alone, behind a semicolon: "it is a whole image, not one
    // block; open it with Load instead."
    const std::string hint =
        read.status == BlockFileStatus::Image ? "; " + std::string(imageHint) : "";
    return "Could not import " + QuotedName(path) + ": " + BlockFileReason(read) + hint +
           ". Nothing was imported.";
}

std::string ImportedMessage(int entries)
{
    return "Imported " + Counted(entries, "entry", "entries") + " into the Destination.";
}

std::string ImportRefusedMessage(const std::string& path, const char* windowText)
{
    // windowText has to end with its own full stop, since just a space parts it from the next
    // sentence. It must not be null, as it is joined to a string.
    return "Could not import " + QuotedName(path) + ": " + windowText + " Nothing was imported.";
}

std::string NotImportedMessage(const std::vector<std::string>& images,
                               const std::vector<std::string>& others)
{
    // Images come first, then the other files, and the verb follows the total: one image and one
    // other file take "were". At least one name is needed for the sentence to make sense.
    std::vector<std::string> named;
    for (const std::string& image : images)
        named.push_back(QuotedName(image) + " (an image; drop it alone to open it)");
    for (const std::string& other : others)
        named.push_back(QuotedName(other) + " (not a block file)");
    return "Only block files are imported from a drop of block files, so " + JoinedWithAnd(named) +
           (named.size() == 1 ? " was" : " were") + " not taken.";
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

std::string OutsideChangeNotice(OutsideChange change, const std::string& name,
                                const std::string& reason)
{
    // reason goes into the Unreadable text alone and brings no full stop, as one is added behind
    // it. None gives an empty string, so there is no note to show.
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

} // namespace tarnwick
