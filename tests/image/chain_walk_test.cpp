/*
 * Checks how a chain of blocks is walked and how single blocks and the filler are written. Each
 * table row builds an image in memory, lets WalkChain step through it from a given offset, and
 * compares the links found and the offset of a cut. Two further tests take bytes made by
 * BuildImage and BlockBytes and check them by offset and by decoding.
 */
#include "image/save_image.h"

#include "image/image_bytes.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;
using test::image::BlockEntry;
using test::image::ImageBytes;

struct Step
{
    std::int64_t offset;
    Link link;
};

// Blocks start after the four magic bytes, and a block's size counts its 48-byte header. So sizes
// 60 and 50 put headers at 4 and 64, and what follows at 114.
struct WalkCase
{
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int64_t start;
    std::vector<Step> steps;
    // Offset at which fewer than 48 bytes remain for the next header, or -1 when the chain ended
    // by itself. Twenty bytes left at 64 give 64; an image that stops right after its last block
    // gives that block's end.
    std::int64_t cutAt;
};

std::vector<WalkCase> WalkCases()
{
    return {
        {"EmptyFile", {}, kChainStart, {}, 4},
        {"MagicOnly", ImageBytes().bytes(), kChainStart, {}, 4},
        {"TwoBlocksThenZeros",
         ImageBytes().Block(60, 0, "a").Block(50, 1, "b").Zeros(48).bytes(),
         kChainStart,
         {{4, Link::Entry}, {64, Link::Entry}, {114, Link::End}},
         -1},
        {"SaveStateOf48EndsTheChain",
         ImageBytes().Block(48, 0, "short").Block(60, 0, "after").bytes(),
         kChainStart,
         {{4, Link::LastEntry}},
         -1},
        {"ConfigSkipsItsBody",
         ImageBytes().Block(60, 2, "CFG").Block(50, 0, "next").bytes(),
         kChainStart,
         {{4, Link::Entry}, {64, Link::Entry}},
         114},
        {"CutHeader",
         ImageBytes().Block(60, 0, "a").Zeros(20).bytes(),
         kChainStart,
         {{4, Link::Entry}},
         64},
        {"StartsWhereAsked",
         ImageBytes().Block(48, 0, "short").Block(60, 0, "after").Zeros(48).bytes(),
         52,
         {{52, Link::Entry}, {112, Link::End}},
         -1},
        // No limit of 40, unlike the reader.
        {"FortyOneBlocks",
         []
         {
             ImageBytes image;
             for (int i = 0; i < 41; ++i)
                 image.Block(48, 2, "c");
             return image.bytes();
         }(),
         kChainStart,
         []
         {
             std::vector<Step> steps;
             // The last of the 41 headers stands at 4 + 48 * 40 = 1924, and the walk is then cut
             // at 1972, where the bytes run out. Type 2 matters here: a block of type 0 with size
             // 48 would end the chain at once.
             for (int i = 0; i < 41; ++i)
                 steps.push_back({4 + 48 * i, Link::Entry});
             return steps;
         }(),
         4 + 48 * 41},
    };
}

class ChainWalkCase : public testing::TestWithParam<WalkCase>
{
};

TEST_P(ChainWalkCase, MeetsTheHeadersTheReaderMeets)
{
    const WalkCase& c = GetParam();
    const ChainWalk walk = WalkChain(c.bytes, c.start);
    // Stops the test on a wrong count, since the loop below indexes both lists by the same i.
    ASSERT_EQ(walk.links.size(), c.steps.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i)
    {
        EXPECT_EQ(walk.links[i].offset, c.steps[i].offset) << "link " << i;
        EXPECT_EQ(walk.links[i].link, c.steps[i].link) << "link " << i;
    }
    EXPECT_EQ(walk.cutAt, c.cutAt);
}

INSTANTIATE_TEST_SUITE_P(SaveImage, ChainWalkCase, testing::ValuesIn(WalkCases()),
                         test::CaseName());

TEST(SaveImage, FillerOfAWrittenImage)
{
    PaneSlots slots{};
    for (SlotRecord& slot : slots)
        ClearSlot(slot);
    slots[0] = BlockEntry(60, 0, "a");
    const std::vector<std::uint8_t> image = BuildImage(slots);
    // The block fills 4 to 63, so the filler's own four bytes start at 64 and 65468 zeros remain
    // up to 65536.
    EXPECT_EQ(FillerZerosAt(image, 64), std::optional<std::uint16_t>(65536 - 64 - 4));
    EXPECT_EQ(FillerZerosAt(image, 4), std::nullopt);     // a block, not a filler
    EXPECT_EQ(FillerZerosAt(image, 65533), std::nullopt); // fewer than 4 bytes left
    EXPECT_EQ(FillerZerosAt(image, -1), std::nullopt);
}

TEST(SaveImage, BlockBytesDecodeBack)
{
    // Negative and many-byte values show a lost sign or a swapped byte order, which small positive
    // ones could hide.
    SlotRecord slot = BlockEntry(60, -3, "title");
    slot.header.extra = -2;
    slot.header.frames = 0x12345678;
    slot.header.checksum = -1;
    const std::vector<std::uint8_t> bytes = BlockBytes(slot);
    ASSERT_EQ(bytes.size(), 60u);
    EXPECT_EQ(bytes[0], 60);
    EXPECT_EQ(bytes[2], 0xFD); // -3, little-endian
    EXPECT_EQ(bytes[3], 0xFF);
    // Frames follow size, type and extra (2 + 2 + 4 bytes), so their lowest byte is at 8.
    EXPECT_EQ(bytes[8], 0x78);
    EXPECT_EQ(DecodeHeader(std::span(bytes).first<kHeaderSize>()), slot.header);
    EXPECT_TRUE(std::equal(slot.data.begin(), slot.data.end(), bytes.begin() + kHeaderSize));
}

} // namespace
} // namespace tarnwick
