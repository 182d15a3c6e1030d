// What is unusual about an image, as facts with their offsets: for check, for
// the warning of a load and for the listing's JSON. display/messages makes
// the words.
#pragma once

#include "image/save_image.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick
{

// Bytes of an image that check looks at: more than the chain of 41 blocks of
// the largest size can reach.
inline constexpr std::size_t kCheckedBytes = 2 * 1024 * 1024;

enum class FindingKind
{
    NoMagic,       // the file does not begin with the magic
    Length,        // count: the file's length, which is not an image's
    BodyCut,       // block at offset; count: its bytes there; expected: its size
    PastForty,     // offset: the 41st block; count: the chain's blocks (0: not counted)
    AfterChainEnd, // block ends the chain; offset: the next block; count: blocks from there
    HeaderCut,     // offset: the header; count: its bytes there
    FillerCount,   // offset: the filler; expected: the zeros it gives; count: the bytes after it
    FillerBytes,   // offset: the first byte after the chain that is not zero; count: how many
    TrailingBytes, // offset: where the image ends; count: the bytes from there on
};

struct Finding
{
    FindingKind kind = FindingKind::NoMagic;
    std::int64_t offset = -1;
    int block = -1; // in the chain, from 0; the first 40 are the entries
    std::int64_t count = 0;
    std::int64_t expected = 0;
    bool atLeast = false; // count is a floor: the file was not read to its end
    bool operator==(const Finding&) const = default;
};

// Whether a save over the file would not write what the finding names.
bool DroppedBySave(FindingKind kind);

// What a read of an image into slots could not show, in the order a load
// names it.
std::vector<Finding> LoadFindings(const PaneSlots& slots, const Unshown& unshown);

// Everything unusual about an image: bytes are the first of a file of
// length bytes. None for a clean image.
std::vector<Finding> CheckImage(std::span<const std::uint8_t> bytes, std::int64_t length);
// The same for a caller that has read the image already: image is
// ParseImage(bytes, length).
std::vector<Finding> CheckImage(std::span<const std::uint8_t> bytes, std::int64_t length,
                                const ParsedImage& image);

} // namespace tarnwick
