#include "image/save_image.h"

#include "io/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace tarnwick
{
namespace
{

// Header field offsets within a block.
constexpr std::size_t kSizeAt = 0x00;
constexpr std::size_t kTypeAt = 0x02;
constexpr std::size_t kExtraAt = 0x04;
constexpr std::size_t kFramesAt = 0x08;
constexpr std::size_t kChecksumAt = 0x0C;
constexpr std::size_t kTitleAt = 0x10;
static_assert(kTitleAt + kTitleSize == kHeaderSize);

constexpr std::uint16_t kFillerSize = 8;

std::uint16_t ReadLe16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t ReadLe32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void AppendLe16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

void AppendBlock(std::vector<std::uint8_t>& out, const SlotRecord& slot)
{
    const BlockHeader& h = slot.header;
    AppendLe16(out, static_cast<std::uint16_t>(h.size));
    AppendLe16(out, static_cast<std::uint16_t>(h.type));
    AppendLe32(out, static_cast<std::uint32_t>(h.extra));
    AppendLe32(out, static_cast<std::uint32_t>(h.frames));
    AppendLe32(out, static_cast<std::uint32_t>(h.checksum));
    out.insert(out.end(), h.title.begin(), h.title.end());
    out.insert(out.end(), slot.data.begin(), slot.data.end());
}

} // namespace

BlockHeader DecodeHeader(std::span<const std::uint8_t, kHeaderSize> b)
{
    BlockHeader h;
    h.size = static_cast<std::int16_t>(ReadLe16(b, kSizeAt));
    h.type = static_cast<std::int16_t>(ReadLe16(b, kTypeAt));
    h.extra = static_cast<std::int32_t>(ReadLe32(b, kExtraAt));
    h.frames = static_cast<std::int32_t>(ReadLe32(b, kFramesAt));
    h.checksum = static_cast<std::int32_t>(ReadLe32(b, kChecksumAt));
    std::copy_n(b.begin() + kTitleAt, kTitleSize, h.title.begin());
    return h;
}

std::vector<std::uint8_t> BlockBytes(const SlotRecord& slot)
{
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderSize + slot.data.size());
    AppendBlock(out, slot);
    return out;
}

Link ClassifyHeader(const BlockHeader& h)
{
    if (h.size == 0 && h.type == 0)
        return Link::End;
    // No block is shorter than its header: this is a filler, not a block.
    if (h.size > 0 && h.size < kHeaderSize)
        return Link::End;
    // Zero or negative sizes would never move the chain forward.
    if (h.size <= 0)
        return Link::LastEntry;
    if (h.size == kHeaderSize && h.type < 2)
        return Link::LastEntry;
    return Link::Entry;
}

namespace
{

// The bytes a source holds at a position: fewer than asked for where the
// file ends, nullopt when reading failed. Valid until the next call.
using Bytes = std::optional<std::span<const std::uint8_t>>;

// Bytes held in memory.
class SpanSource
{
  public:
    explicit SpanSource(std::span<const std::uint8_t> bytes)
        : bytes_(bytes), length_(static_cast<std::int64_t>(bytes.size()))
    {
    }
    // The first bytes of a file of length bytes.
    SpanSource(std::span<const std::uint8_t> bytes, std::int64_t length)
        : bytes_(bytes), length_(length)
    {
    }

    std::int64_t Length() const { return length_; }

    Bytes View(std::int64_t offset, std::int64_t length) const
    {
        const auto total = static_cast<std::int64_t>(bytes_.size());
        const std::int64_t from = std::min(offset, total);
        const std::int64_t n = std::min(total - from, length);
        return bytes_.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(n));
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::int64_t length_;
};

// An open file, read in windows of 64 KiB: one read serves a whole image,
// and nothing far past the chain is touched however large the file is.
class FileSource
{
  public:
    FileSource(ReadingFile& file, std::int64_t length) : file_(file), length_(length) {}

    // As it was when the file was opened.
    std::int64_t Length() const { return length_; }

    Bytes View(std::int64_t offset, std::int64_t length)
    {
        if (offset < start_ || offset + length > start_ + size_)
        {
            // Windows end on 64 KiB boundaries, so a whole image is one read
            // that stops exactly at its end.
            if (!Fill(offset, std::max(length, kWindow - offset % kWindow)))
                return std::nullopt;
        }
        const std::int64_t n = std::clamp<std::int64_t>(start_ + size_ - offset, 0, length);
        return std::span<const std::uint8_t>(window_.get() + (offset - start_),
                                             static_cast<std::size_t>(n));
    }

    int error() const { return error_; }

  private:
    static constexpr std::int64_t kWindow = 64 * 1024;

    bool Fill(std::int64_t offset, std::int64_t length)
    {
        if (length > capacity_)
        {
            // Left uninitialised: only what the reads fill is ever looked at.
            window_.reset(new std::uint8_t[static_cast<std::size_t>(length)]);
            capacity_ = length;
        }
        start_ = offset;
        std::size_t done = 0;
        error_ = file_.ReadAt(
            offset, std::span<std::uint8_t>(window_.get(), static_cast<std::size_t>(length)), done);
        size_ = static_cast<std::int64_t>(done);
        return error_ == 0;
    }

    ReadingFile& file_;
    std::int64_t length_ = -1;
    int error_ = 0;
    std::unique_ptr<std::uint8_t[]> window_;
    std::int64_t capacity_ = 0;
    std::int64_t start_ = 0;
    std::int64_t size_ = 0;
};

enum class FetchResult
{
    Whole,
    Short,
    Failed,
};

template <class Source>
FetchResult FetchHeader(Source& source, std::int64_t at, BlockHeader& header)
{
    const Bytes bytes = source.View(at, kHeaderSize);
    if (!bytes)
        return FetchResult::Failed;
    if (bytes->size() < static_cast<std::size_t>(kHeaderSize))
        return FetchResult::Short;
    header = DecodeHeader(bytes->first<kHeaderSize>());
    return FetchResult::Whole;
}

// Follows the chain from the header at `at`: visit(offset, header, link) sees
// every whole header, the one that ends the chain included, and returns false
// to stop early. Short means the source ran out before a whole header, at
// cutAt.
template <class Source, class Visit>
FetchResult WalkLinks(Source& source, std::int64_t at, Visit&& visit, std::int64_t& cutAt)
{
    for (;;)
    {
        BlockHeader header;
        const FetchResult fetched = FetchHeader(source, at, header);
        if (fetched == FetchResult::Short)
            cutAt = at;
        if (fetched != FetchResult::Whole)
            return fetched;
        const Link link = ClassifyHeader(header);
        if (!visit(at, header, link) || link != Link::Entry)
            return FetchResult::Whole;
        // An Entry is never shorter than its header, so the walk moves on.
        at += header.size;
    }
}

// Counts the blocks that stand after an entry that ends the chain, where
// the next block would be if the entry were as long as its header, as the
// writer puts it. Gives where those blocks end, as the end of the chain;
// -1 when they are too many to follow.
template <class Source>
std::int64_t CountAfterEnd(Source& source, std::int64_t entryAt, Unshown& unshown)
{
    // Enough to say there are blocks, without walking a huge file.
    constexpr int kCounted = 1000;
    const std::int64_t from = entryAt + kHeaderSize;
    int count = 0;
    std::int64_t endAt = -1;
    WalkLinks(
        source, from,
        [&](std::int64_t at, const BlockHeader&, Link link)
        {
            if (link == Link::End)
            {
                endAt = at;
                return false;
            }
            ++count;
            return count < kCounted;
        },
        endAt);
    if (count > 0)
    {
        unshown.afterEndAt = from;
        unshown.afterEnd = count;
    }
    return endAt;
}

struct NotZero
{
    std::int64_t first = -1; // where the first is
    std::int64_t count = 0;
};

// The bytes that are not zero. A filler is nearly all of a small image, so
// runs of zeros are passed a block at a time by memcmp, which is wide.
NotZero CountNotZero(std::span<const std::uint8_t> bytes)
{
    static constexpr std::array<std::uint8_t, 4096> kZeros{};
    NotZero found;
    for (std::size_t at = 0; at < bytes.size(); at += kZeros.size())
    {
        const std::size_t n = std::min(kZeros.size(), bytes.size() - at);
        if (std::memcmp(bytes.data() + at, kZeros.data(), n) == 0)
            continue;
        for (std::size_t i = at; i < at + n; ++i)
        {
            if (bytes[i] == 0)
                continue;
            if (found.first < 0)
                found.first = static_cast<std::int64_t>(i);
            ++found.count;
        }
    }
    return found;
}

// What a save would not write of the bytes from the chain's end on: those
// that are not zero up to the image's length, and all past it.
template <class Source> void CheckTail(Source& source, std::int64_t endAt, Unshown& unshown)
{
    const std::int64_t length = source.Length();
    const std::int64_t to = length < 0 ? kImageSize : std::min<std::int64_t>(length, kImageSize);
    if (endAt >= 0 && endAt < to)
    {
        if (const Bytes tail = source.View(endAt, to - endAt))
        {
            // An end filler's mark, its size 8 and its count, is written anew.
            const std::size_t from = FillerZerosAt(*tail, 0) ? 4 : 0;
            const auto rest = tail->subspan(std::min(from, tail->size()));
            const NotZero found = CountNotZero(rest);
            if (found.count > 0)
            {
                unshown.fillerAt = endAt + static_cast<std::int64_t>(from) + found.first;
                unshown.fillerBytes = found.count;
            }
        }
    }
    // Past the 40th block, and inside a body, the loaded bytes run to where
    // the reader stopped, and past it is not loaded anyway.
    const std::int64_t from = std::max<std::int64_t>(kImageSize, endAt);
    if (endAt >= 0 && length > from)
    {
        unshown.trailingAt = from;
        unshown.trailing = length - from;
    }
}

// Reads the chain into the slots, with their bodies or, without bodies, the
// headers alone. False only when the source failed.
template <class Source> bool ParseChain(Source& source, ParsedImage& image, bool bodies = true)
{
    for (SlotRecord& slot : image.slots)
        ClearSlot(slot);

    if (const Bytes magic = source.View(0, kChainStart))
        image.unshown.noMagic = !HasMagic(*magic);

    int count = 0;
    bool bodyFailed = false;
    std::int64_t cutAt = -1;
    std::int64_t lastAt = -1;
    std::int64_t endAt = -1;
    Link lastLink = Link::End;
    const FetchResult walked = WalkLinks(
        source, kChainStart,
        [&](std::int64_t at, const BlockHeader& header, Link link)
        {
            if (link == Link::End)
            {
                endAt = at;
                return false;
            }
            if (count == kMaxEntries)
            {
                image.unshown.past40At = at;
                return false;
            }
            SlotRecord& slot = image.slots[static_cast<std::size_t>(count)];
            slot.header = header;
            if (const std::int64_t length = BodyBytes(header); length > 0)
            {
                // A body the file ends inside keeps its full length,
                // zero-filled, so the entry still writes back as one block.
                const Bytes body = source.View(at + kHeaderSize, length);
                if (!body)
                {
                    bodyFailed = true;
                    return false;
                }
                if (static_cast<std::int64_t>(body->size()) < length)
                {
                    image.unshown.cutEntry = count;
                    image.unshown.cutEntryAt = at;
                    image.unshown.cutEntryHeld = static_cast<std::int64_t>(body->size());
                }
                if (bodies)
                {
                    slot.data.assign(body->begin(), body->end());
                    slot.data.resize(static_cast<std::size_t>(length), 0);
                }
            }
            lastAt = at;
            lastLink = link;
            ++count;
            return true;
        },
        cutAt);
    if (bodyFailed)
        return false;
    if (lastLink == Link::LastEntry)
        endAt = CountAfterEnd(source, lastAt, image.unshown);
    // The file ends inside a header: its bytes are where the filler goes.
    if (walked == FetchResult::Short)
        endAt = cutAt;
    // Past the 40th block, and inside a body, nothing is where a filler goes.
    if (image.unshown.moreThan40() || image.unshown.cutEntry >= 0)
        endAt = -1;
    CheckTail(source, endAt, image.unshown);
    // Past the 40th block the header is only a look ahead for the caller's
    // warning: the 40 blocks are read even when it fails.
    return walked != FetchResult::Failed || count == kMaxEntries;
}

// The image at fname, with or without its bodies, read through fs a part at
// a time, so a file of any length is looked at in bounded memory.
ReadResult ReadImageFile(const std::string& fname, ParsedImage& image, bool bodies, FileSystem& fs)
{
    ReadResult result;
    OpenedFile file = fs.OpenToRead(fname);
    if (!file.file)
    {
        result.status = file.opened ? ReadStatus::CannotRead : ReadStatus::CannotOpen;
        result.error = file.error;
        return result;
    }
    FileSource source(*file.file, file.id.size);
    const bool read = ParseChain(source, image, bodies);
    file.file.reset();
    if (!read)
    {
        result.status = ReadStatus::CannotRead;
        result.error = source.error();
        return result;
    }
    result.unshown = image.unshown;
    return result;
}

} // namespace

ParsedImage ParseImage(std::span<const std::uint8_t> bytes)
{
    return ParseImage(bytes, static_cast<std::int64_t>(bytes.size()));
}

ParsedImage ParseImage(std::span<const std::uint8_t> bytes, std::int64_t length)
{
    SpanSource source(bytes, length);
    ParsedImage image;
    ParseChain(source, image);
    return image;
}

ParsedImage ParseHeaders(std::span<const std::uint8_t> bytes, std::int64_t length)
{
    SpanSource source(bytes, length);
    ParsedImage image;
    ParseChain(source, image, false);
    return image;
}

ReadResult ReadSRAM(SlotTable& table, const std::string& fname, Pane slotnum, FileSystem& fs)
{
    ParsedImage image;
    const ReadResult result = ReadImageFile(fname, image, true, fs);
    if (result.status == ReadStatus::Ok)
        table.pane(slotnum) = std::move(image.slots);
    return result;
}

ReadResult ReadHeaders(PaneSlots& slots, const std::string& fname, FileSystem& fs)
{
    ParsedImage image;
    const ReadResult result = ReadImageFile(fname, image, false, fs);
    if (result.status == ReadStatus::Ok)
        slots = std::move(image.slots);
    return result;
}

std::int64_t BodyBytes(const BlockHeader& header)
{
    return header.size > kHeaderSize ? header.size - kHeaderSize : 0;
}

std::optional<SlotRecord> ZeroFilledEntry(const PaneSlots& slots, const Unshown& unshown)
{
    if (unshown.cutEntry < 0 || unshown.cutEntry >= kMaxEntries)
        return std::nullopt;
    return slots[static_cast<std::size_t>(unshown.cutEntry)];
}

bool HasMagic(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

Wholeness CheckWhole(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != static_cast<std::size_t>(kImageSize))
        return Wholeness::WrongLength;
    if (!HasMagic(bytes))
        return Wholeness::NoMagic;
    if (ParseImage(bytes).unshown.cutEntry >= 0)
        return Wholeness::BodyCut;
    return Wholeness::Whole;
}

HiddenEntries FindHiddenEntries(const PaneSlots& slots)
{
    const int count = CountSlots(slots);
    for (int i = 0; i + 1 < count; ++i)
    {
        if (ClassifyHeader(slots[static_cast<std::size_t>(i)].header) != Link::Entry)
            return {i, count - 1 - i};
    }
    return {};
}

std::int32_t WrittenBlockBytes(const PaneSlots& slots)
{
    std::int32_t total = 0;
    const int count = CountSlots(slots);
    for (int i = 0; i < count; ++i)
        total +=
            kHeaderSize + static_cast<std::int32_t>(slots[static_cast<std::size_t>(i)].data.size());
    return total;
}

std::vector<std::uint8_t> BuildImage(const PaneSlots& slots)
{
    const std::int32_t blockBytes = WrittenBlockBytes(slots);
    if (blockBytes > kMaxBlockBytes)
        return {};

    std::vector<std::uint8_t> out;
    out.reserve(kImageSize);
    out.insert(out.end(), kMagic.begin(), kMagic.end());
    const int count = CountSlots(slots);
    for (int i = 0; i < count; ++i)
        AppendBlock(out, slots[static_cast<std::size_t>(i)]);
    const auto zeros =
        static_cast<std::uint16_t>(kImageSize - 4 - static_cast<std::int32_t>(out.size()));
    AppendLe16(out, kFillerSize);
    AppendLe16(out, zeros);
    out.resize(kImageSize, 0);
    return out;
}

ChainWalk WalkChain(std::span<const std::uint8_t> bytes, std::int64_t start)
{
    SpanSource source(bytes);
    ChainWalk walk;
    WalkLinks(
        source, start,
        [&walk](std::int64_t at, const BlockHeader& header, Link link)
        {
            walk.links.push_back({at, header, link});
            return true;
        },
        walk.cutAt);
    return walk;
}

std::optional<std::uint16_t> FillerZerosAt(std::span<const std::uint8_t> bytes, std::int64_t offset)
{
    if (offset < 0 || offset + 4 > static_cast<std::int64_t>(bytes.size()))
        return std::nullopt;
    const auto mark = bytes.subspan(static_cast<std::size_t>(offset), 4);
    if (ReadLe16(mark, 0) != kFillerSize)
        return std::nullopt;
    return ReadLe16(mark, 2);
}

} // namespace tarnwick
