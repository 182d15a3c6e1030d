// The save image file: a 4-byte magic, a chain of blocks, an end filler.
#pragma once

#include "image/slot_table.h"
#include "io/file_system.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick
{

inline constexpr std::int32_t kImageSize = 65536;
// Blocks that fit between the magic and the 4 bytes of the filler's header.
inline constexpr std::int32_t kMaxBlockBytes = kImageSize - 4 - 4;
inline constexpr std::array<std::uint8_t, 4> kMagic{0xD7, 0x31, 0xA7, 0x57};
// The first block's header follows the magic.
inline constexpr std::int64_t kChainStart = 4;

// What a header means for the reader's chain. This is the one place that
// decides where the chain ends.
enum class Link
{
    End,       // no entry here; the chain is over
    LastEntry, // an entry, and nothing after it is read
    Entry,     // an entry, and the next header follows size bytes on
};

Link ClassifyHeader(const BlockHeader& header);

// An entry that ends the chain while entries stand after it: once written,
// the next load stops there and the entries after it are not seen.
struct HiddenEntries
{
    int line = -1;  // slot of the entry that ends the chain; -1 when none
    int hidden = 0; // how many entries after it the next load would not see
};

HiddenEntries FindHiddenEntries(const PaneSlots& slots);

// The header's fields from its 48 bytes, little-endian.
BlockHeader DecodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes);

// One block as it stands in an image: its 48-byte header, then its body.
std::vector<std::uint8_t> BlockBytes(const SlotRecord& slot);

// One header the reader's chain meets.
struct ChainLink
{
    std::int64_t offset = 0; // of the header, from the start of the image
    BlockHeader header;
    Link link = Link::End;
};

struct ChainWalk
{
    // Every whole header met in order, the one that ends the chain included.
    std::vector<ChainLink> links;
    // Where the bytes ran out before a whole header; -1 when a header ended
    // the walk.
    std::int64_t cutAt = -1;
};

// Follows the chain through bytes held in memory from the header at start on,
// as the reader does but without its limit of 40.
ChainWalk WalkChain(std::span<const std::uint8_t> bytes, std::int64_t start = kChainStart);

// The number of zero bytes an end filler at offset announces; nullopt when
// the bytes there are no filler's mark.
std::optional<std::uint16_t> FillerZerosAt(std::span<const std::uint8_t> bytes,
                                           std::int64_t offset);

// What the reader could not show of an image. Each is -1 when there is none.
struct Unshown
{
    // The 41st block, where the chain goes on past the slots there are.
    std::int64_t past40At = -1;
    // Blocks that stand after an entry that ends the chain: the first one's
    // offset and how many the chain from there holds.
    std::int64_t afterEndAt = -1;
    int afterEnd = 0;
    // The entry whose body the file ends inside: its slot and offset, and how
    // many of its body bytes are there. The rest is zero-filled in the slot.
    int cutEntry = -1;
    std::int64_t cutEntryAt = -1;
    std::int64_t cutEntryHeld = 0;
    // Bytes after the chain's end, up to the image's length, that are not
    // zero: a save writes its end filler of zeros there. The first one's
    // offset and how many; the filler's own mark is not counted.
    std::int64_t fillerAt = -1;
    std::int64_t fillerBytes = 0;
    // Bytes past the image's length, which a save does not write: from
    // where, and how many.
    std::int64_t trailingAt = -1;
    std::int64_t trailing = 0;
    // The file does not begin with the magic: the entries are only what could
    // be read from it.
    bool noMagic = false;

    bool moreThan40() const { return past40At >= 0; }
    bool any() const { return dropsBytes() || cutEntry >= 0 || noMagic; }
    // Bytes of the file that a save of the slots would not write.
    bool dropsBytes() const
    {
        return past40At >= 0 || afterEndAt >= 0 || fillerAt >= 0 || trailingAt >= 0;
    }
    bool operator==(const Unshown&) const = default;
};

struct ParsedImage
{
    PaneSlots slots{}; // slot 40 always empty
    Unshown unshown;
};

// Decodes an image held in memory. Never fails: damage ends the chain.
ParsedImage ParseImage(std::span<const std::uint8_t> bytes);
// The same for the first bytes of a file of length bytes.
ParsedImage ParseImage(std::span<const std::uint8_t> bytes, std::int64_t length);
// The same without the bodies, which are not copied: every slot's data is
// empty. For a caller that looks only at the headers and at what the read
// could not show.
ParsedImage ParseHeaders(std::span<const std::uint8_t> bytes, std::int64_t length);

// The entry a read zero-filled, as it stands in its slot; none when no body
// was cut short.
std::optional<SlotRecord> ZeroFilledEntry(const PaneSlots& slots, const Unshown& unshown);

// Whether bytes begin as an image does: its four bytes of magic.
bool HasMagic(std::span<const std::uint8_t> bytes);

// Whether bytes are a whole image, as the writer leaves one, or where not.
enum class Wholeness
{
    Whole,
    WrongLength, // not 65,536 bytes
    NoMagic,
    BodyCut, // the file ends inside an entry's body
};

Wholeness CheckWhole(std::span<const std::uint8_t> bytes);

enum class ReadStatus
{
    Ok,
    CannotOpen,
    CannotRead,
};

struct ReadResult
{
    ReadStatus status = ReadStatus::Ok;
    int error = 0; // errno of the failed call
    Unshown unshown;
};

// Loads the image at fname into the pane, read through fs a part at a time,
// so a file of any length is looked at in bounded memory. On failure the
// pane is untouched.
ReadResult ReadSRAM(SlotTable& table, const std::string& fname, Pane slotnum, FileSystem& fs);
// The same without the bodies, as ParseHeaders gives them, for a caller that
// only lists the entries. On failure slots are untouched.
ReadResult ReadHeaders(PaneSlots& slots, const std::string& fname, FileSystem& fs);

// The body bytes a slot read from a block of this header holds: a body the
// file ends inside keeps its full length.
std::int64_t BodyBytes(const BlockHeader& header);

// Total bytes the destination's entries take when written (headers + bodies).
std::int32_t WrittenBlockBytes(const PaneSlots& slots);

// The full 65,536-byte image of the pane's entries; empty when they do not fit.
std::vector<std::uint8_t> BuildImage(const PaneSlots& slots);

} // namespace tarnwick
