/*
 * Turns what a reader left out of an image, and what a walk of its block chain shows, into
 * findings. LoadFindings works from the reader's results alone; CheckImage also tests the file's
 * length and walks the chain itself, so that it can count past the slots. Both share the helpers
 * for what lies after the chain, where a negative offset means there is nothing to report.
 */
#include "image/image_check.h"

#include <algorithm>

namespace tarnwick
{

namespace
{

Finding Found(FindingKind kind, std::int64_t offset = -1, std::int64_t count = 0)
{
    Finding finding;
    finding.kind = kind;
    finding.offset = offset;
    finding.count = count;
    return finding;
}

void AddAfterChainEnd(std::vector<Finding>& found, const PaneSlots& slots, const Unshown& u)
{
    if (u.afterEndAt < 0)
        return;
    Finding finding = Found(FindingKind::AfterChainEnd, u.afterEndAt, u.afterEnd);
    finding.block = CountSlots(slots) - 1;
    found.push_back(finding);
}

// What lies after the chain's end that a save does not write.
void AddTail(std::vector<Finding>& found, const Unshown& u)
{
    if (u.fillerAt >= 0)
        found.push_back(Found(FindingKind::FillerBytes, u.fillerAt, u.fillerBytes));
    if (u.trailingAt >= 0)
        found.push_back(Found(FindingKind::TrailingBytes, u.trailingAt, u.trailing));
}

// Where the chain stops: an end filler whose count is not the bytes after
// it, or a header the file ends inside.
void CheckEnd(std::vector<Finding>& found, std::span<const std::uint8_t> bytes, std::int64_t length,
              const ChainWalk& walk)
{
    const bool cut = walk.cutAt >= 0;
    if (!cut && walk.links.empty())
        return;
    const std::int64_t at = cut ? walk.cutAt : walk.links.back().offset;
    const auto held = static_cast<std::int64_t>(bytes.size());
    // A header beyond what was read, or beyond the file, is not looked at.
    if (at >= held)
        return;
    if (const std::optional<std::uint16_t> zeros = FillerZerosAt(bytes, at))
    {
        // The filler itself takes 4 bytes. At 1000 in a file of 1100 bytes, 96 follow: a count of
        // 96 passes, while 90 is reported with expected 90 and count 96.
        const std::int64_t follow = length - at - 4;
        if (*zeros != follow)
        {
            Finding finding = Found(FindingKind::FillerCount, at, follow);
            finding.expected = *zeros;
            found.push_back(finding);
        }
        return;
    }
    // A header cut where bytes ends proves nothing while the file goes on beyond, so it is
    // reported only when the whole file is held.
    if (cut && held == length)
        found.push_back(Found(FindingKind::HeaderCut, at, held - at));
}

} // namespace

bool DroppedBySave(FindingKind kind)
{
    switch (kind)
    {
    case FindingKind::PastForty:
    case FindingKind::AfterChainEnd:
    case FindingKind::FillerBytes:
    case FindingKind::TrailingBytes:
        return true;
    // A kind added to FindingKind counts as not dropped until it is listed above.
    default:
        return false;
    }
}

std::vector<Finding> LoadFindings(const PaneSlots& slots, const Unshown& u)
{
    std::vector<Finding> found;
    if (u.noMagic)
        found.push_back(Found(FindingKind::NoMagic, 0));
    if (u.moreThan40())
        found.push_back(Found(FindingKind::PastForty, u.past40At));
    AddAfterChainEnd(found, slots, u);
    // The bounds keep cutEntry a valid index into slots.
    if (u.cutEntry >= 0 && u.cutEntry < kMaxEntries)
    {
        // Count and expected both include the header, so the two can be compared.
        Finding finding = Found(FindingKind::BodyCut, u.cutEntryAt, kHeaderSize + u.cutEntryHeld);
        finding.block = u.cutEntry;
        finding.expected = slots[static_cast<std::size_t>(u.cutEntry)].header.size;
        found.push_back(finding);
    }
    AddTail(found, u);
    return found;
}

std::vector<Finding> CheckImage(std::span<const std::uint8_t> bytes, std::int64_t length)
{
    // Headers are enough here: of the parsed image, only unshown and the number of slots are used.
    return CheckImage(bytes, length, ParseHeaders(bytes, length));
}

std::vector<Finding> CheckImage(std::span<const std::uint8_t> bytes, std::int64_t length,
                                const ParsedImage& image)
{
    const Unshown& u = image.unshown;
    std::vector<Finding> found;
    if (u.noMagic)
        found.push_back(Found(FindingKind::NoMagic, 0));
    if (length != kImageSize)
        found.push_back(Found(FindingKind::Length, -1, length));

    // The whole chain, past the 40 blocks the reader takes.
    const ChainWalk walk = WalkChain(bytes);
    int blocks = 0;
    std::int64_t past40At = -1;
    for (const ChainLink& link : walk.links)
    {
        if (link.link == Link::End)
            break;
        // Measured against the file's length, not the bytes read. A block at 9000 of size 8192 in
        // a file of 10000 is cut: count 1000, expected 8192. One no larger than its header has no
        // body to lose.
        if (link.header.size > kHeaderSize && link.offset + link.header.size > length)
        {
            Finding finding = Found(FindingKind::BodyCut, link.offset,
                                    std::max<std::int64_t>(0, length - link.offset));
            finding.block = blocks;
            finding.expected = link.header.size;
            found.push_back(finding);
        }
        // blocks still counts only those before this link, so it equals kMaxEntries at the first
        // block past the slots.
        if (blocks == kMaxEntries)
            past40At = link.offset;
        ++blocks;
    }
    if (blocks > kMaxEntries)
    {
        Finding finding = Found(FindingKind::PastForty, past40At, blocks);
        finding.atLeast = static_cast<std::int64_t>(bytes.size()) != length;
        found.push_back(finding);
        AddTail(found, u);
        return found;
    }

    // A last entry ends the walk at its own header, so a second walk starts right after that
    // header to find the filler or cut header there. Otherwise the first walk already shows where
    // the chain stops.
    if (!walk.links.empty() && walk.links.back().link == Link::LastEntry)
    {
        AddAfterChainEnd(found, image.slots, u);
        // The next block would follow its header, as the writer puts it.
        CheckEnd(found, bytes, length, WalkChain(bytes, walk.links.back().offset + kHeaderSize));
    }
    else
        CheckEnd(found, bytes, length, walk);
    AddTail(found, u);
    return found;
}

} // namespace tarnwick
