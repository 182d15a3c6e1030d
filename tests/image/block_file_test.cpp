/*
 * Checks reading and writing a single block kept in a file of its own, with none of the magic
 * bytes that open an image. A table of malformed inputs drives one parameterized test, which
 * writes each input to disk and checks the status, the empty result and the message. The tests
 * after it cover a block that is only a header, a round trip through disk, a missing file and a
 * write that fails partway.
 */
#include "image/block_file.h"

#include "display/messages.h"
#include "image/image_bytes.h"
#include "image/save_image.h"
#include "support/failing_file_system.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarnwick::test
{
namespace
{

using image::BlockEntry;
using image::ImageBytes;

// Passed to ImageBytes in place of its four default magic bytes, so the first byte built is the
// block's own size field.
std::vector<std::uint8_t> NoMagic()
{
    return {};
}

struct RefusalCase
{
    // Unique and letters only, as gtest accepts no spaces or repeats in parameterized test names.
    const char* name;
    std::vector<std::uint8_t> bytes;
    BlockFileStatus status;
    const char* says; // part of the message
};

std::vector<RefusalCase> RefusalCases()
{
    // Size 60 gives a 48-byte header and 12 body bytes; the resize adds 10 zeros that the header
    // doesn't count.
    std::vector<std::uint8_t> longer = ImageBytes(NoMagic()).Block(60, 0, "long").bytes();
    longer.resize(70);
    // Keeps the default magic, then zero-fills to the full image size.
    std::vector<std::uint8_t> image = ImageBytes().Block(60, 0, "a").bytes();
    image.resize(kImageSize);
    // The size field is a signed 16-bit number, so 0x8000 reads as -32768 and no block can pass
    // 32767 bytes. The 60 + 40000 = 40060 byte case also disagrees with its header, yet must be
    // reported as TooLong, not SizeMismatch.
    return {
        {"Empty", {}, BlockFileStatus::Empty, "it is empty"},
        {"ShorterThanAHeader", std::vector<std::uint8_t>(30, 1), BlockFileStatus::TooShort,
         "holds 30 bytes, fewer than a block's 48-byte header"},
        {"LongerThanItsSize", longer, BlockFileStatus::SizeMismatch,
         "gives a size of 60 bytes but the file holds 70"},
        {"ShorterThanItsSize", ImageBytes(NoMagic()).Block(60, 0, "cut").Cut(59).bytes(),
         BlockFileStatus::SizeMismatch, "gives a size of 60 bytes but the file holds 59"},
        {"NegativeSize",
         ImageBytes(NoMagic()).Header(static_cast<std::int16_t>(0x8000), 0, "neg").bytes(),
         BlockFileStatus::SizeMismatch, "gives a size of -32768 bytes but the file holds 48"},
        {"SaveStateOfAHeaderAlone", ImageBytes(NoMagic()).Header(48, 0, "bare").bytes(),
         BlockFileStatus::NoBody, "an image's chain of blocks would end at it"},
        {"LongerThanAnyBlock", ImageBytes(NoMagic()).Block(60, 0, "x").Zeros(40000).bytes(),
         BlockFileStatus::TooLong, "holds 40060 bytes, more than any block can"},
        {"AnImage", image, BlockFileStatus::Image, "a whole image, not one block"},
    };
}

class BlockFileRefusalTest : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(BlockFileRefusalTest, RefusesAndNamesTheFile)
{
    const RefusalCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("bad.blk");
    WriteAll(path, c.bytes);

    const BlockFileRead read = ReadBlockFile(path, RealFileSystem());
    EXPECT_EQ(read.status, c.status);
    // Must hold even where the input starts with a complete block, as in LongerThanItsSize.
    EXPECT_TRUE(read.block.data.empty());
    const std::string message = BlockFileMessage(path, read);
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_NE(message.find(Quoted(path)), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(BlockFile, BlockFileRefusalTest, testing::ValuesIn(RefusalCases()),
                         CaseName());

// The type decides: the same 48-byte size with type 0 is refused as NoBody in the table above.
TEST(BlockFileTest, AHeaderAloneIsTakenWhenTheChainGoesOnPastIt)
{
    // A configuration block's body is never read, so its header alone is a
    // whole block of it.
    const std::vector<std::uint8_t> bytes = ImageBytes(NoMagic()).Header(48, 2, "CONF").bytes();
    const BlockFileRead read = ParseBlockFile(bytes, 48);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.block, image::Entry(48, 2, "CONF"));
}

TEST(BlockFileTest, WritesWhatItReadsByteForByte)
{
    TempDir dir;
    const std::string path = dir.file("entry.blk");
    // The 252 body bytes count up from 0x10 and wrap past 0xFF to end at 0x0B, so high and zero
    // bytes both make the trip.
    SlotRecord entry = BlockEntry(300, 1, "Quest \xE9", 0x10);
    // BlockEntry leaves these three fields alone; distinct values, two of them negative, expose a
    // swapped field or a lost sign.
    entry.header.extra = -5;
    entry.header.frames = 123456;
    entry.header.checksum = static_cast<std::int32_t>(0xDEADBEEF);

    ASSERT_TRUE(WriteBlockFile(path, entry, RealFileSystem()).ok());
    EXPECT_EQ(ReadAll(path), BlockBytes(entry));
    const BlockFileRead read = ReadBlockFile(path, RealFileSystem());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.block, entry);
}

TEST(BlockFileTest, AMissingFileIsOneThatCannotBeOpened)
{
    TempDir dir;
    const std::string path = dir.file("missing.blk");
    const BlockFileRead read = ReadBlockFile(path, RealFileSystem());
    EXPECT_EQ(read.status, BlockFileStatus::CannotOpen);
    EXPECT_EQ(read.error, ENOENT);
    EXPECT_EQ(BlockFileMessage(path, read), "Could not open " + Quoted(path) +
                                                ": the file does not exist. Nothing was imported.");
}

TEST(BlockFileTest, AFailedWriteLeavesTheFileItWouldReplace)
{
    TempDir dir;
    const std::string path = dir.file("entry.blk");
    WriteAll(path, {1, 2, 3});
    FailingFileSystem fs;
    fs.failAt = FileStep::Write;
    // Fewer than the block's 200 bytes, so the failure comes with the write unfinished.
    fs.failAfterBytes = 10;
    const FileResult result = WriteBlockFile(path, BlockEntry(200, 0, "A"), fs);
    EXPECT_EQ(result.failed, FileStep::Write);
    EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{1, 2, 3}));
}

} // namespace
} // namespace tarnwick::test
