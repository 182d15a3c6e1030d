/*
 * Checks the save image reader and writer against byte images made by a separate test builder, so
 * that both sides cannot share one mistake and still agree. Tables of cases drive most of the
 * tests: each row is parsed from memory and from a file, built into an image, or built and parsed
 * again. A read is judged on two results, the slots it fills and the record of what it could not
 * show. The fixture tests near the end work on real files in a temporary folder and check that a
 * refused or failed save leaves the old file alone. The last suite checks that a failed read
 * leaves the pane as it was.
 */
#include "image/save_image.h"

#include "image/image_bytes.h"
#include "image/safe_save.h"
#include "support/failing_file_system.h"
#include "support/outcome_ends.h"
#include "support/platform.h"
#include "support/temp_dir.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;

using test::image::BlockEntry;
using test::image::ClearedSlot;
using test::image::Entry;
using test::image::ImageBytes;

// The pane holds exactly these entries, and every other slot is as
// ClearBlock leaves it.
void ExpectPane(const PaneSlots& slots, const std::vector<SlotRecord>& entries)
{
    // A longer list could never match, because the reader fills at most 40 slots. The assertion
    // leaves only this helper, so the calling test goes on to its next check.
    ASSERT_LE(entries.size(), static_cast<std::size_t>(kMaxEntries));
    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        // Slots past the list are compared too, so an entry left over from an earlier read, or one
        // entry too many, fails here.
        const SlotRecord expected = i < entries.size() ? entries[i] : ClearedSlot();
        EXPECT_EQ(slots[i], expected) << "slot " << i;
    }
}

// Fills the chain to its limit with 40 blocks of 50 bytes, each a 48-byte header and a 2-byte
// body. With the 4 magic bytes in front, whatever a case appends starts at 4 + 40 * 50 = 2004.
// Title and fill value change with i, so entries read in the wrong order do not compare equal.
ImageBytes FortyBlocks()
{
    ImageBytes image;
    for (int i = 0; i < kMaxEntries; ++i)
        image.Block(50, 0, std::string("B").append(std::to_string(i)),
                    static_cast<std::uint8_t>(i));
    return image;
}

// The slots expected from FortyBlocks. Size, type, title and fill value must stay in step with
// that function, or every case with forty entries fails.
std::vector<SlotRecord> FortyEntries()
{
    std::vector<SlotRecord> entries;
    for (int i = 0; i < kMaxEntries; ++i)
        entries.push_back(BlockEntry(50, 0, std::string("B").append(std::to_string(i)),
                                     static_cast<std::uint8_t>(i)));
    return entries;
}

// Works on its own copy of the slot, so a case can set the three 32-bit header fields inside an
// initializer list.
SlotRecord WithFields(SlotRecord slot, std::int32_t extra, std::int32_t frames,
                      std::int32_t checksum)
{
    slot.header.extra = extra;
    slot.header.frames = frames;
    slot.header.checksum = checksum;
    return slot;
}

// The body expected when a block of size 100 has only 10 of its 52 body bytes in the file. The
// slot still gets the full length its header calls for, with zeros in place of the 42 missing
// bytes.
std::vector<std::uint8_t> CutBody()
{
    std::vector<std::uint8_t> body = ImageBytes::BodyOf(100, 0xA0);
    std::fill(body.begin() + 10, body.end(), 0);
    return body;
}

// For whole blocks that follow the entry ending the chain. The offset is that of the first such
// block: an ending entry of 48 bytes right after the magic puts it at 4 + 48 = 52.
Unshown AfterEnd(std::int64_t at, int blocks)
{
    Unshown u;
    u.afterEndAt = at;
    u.afterEnd = blocks;
    return u;
}

// The offset is where the entry's header starts, not its body, and held counts only the body bytes
// present. A first block cut after 10 body bytes gives slot 0, offset 4, held 10.
Unshown CutAt(int slot, std::int64_t at, std::int64_t held)
{
    Unshown u;
    u.cutEntry = slot;
    u.cutEntryAt = at;
    u.cutEntryHeld = held;
    return u;
}

// The offset is where the 41st entry starts, which is 2004 after FortyBlocks.
Unshown Past40(std::int64_t at)
{
    Unshown u;
    u.past40At = at;
    return u;
}

// For a file whose first four bytes are missing or differ from the magic. The chain is still read
// from offset 4, so this can be reported beside valid entries.
Unshown NoMagic()
{
    Unshown u;
    u.noMagic = true;
    return u;
}

// Bytes after the chain's end that are not zero: the first at offset at.
Unshown NotZeroAfterEnd(std::int64_t at, std::int64_t bytes)
{
    Unshown u;
    u.fillerAt = at;
    // Counts the non-zero bytes, not the span they lie in. A header of size 60 and title B, cut to
    // 47 bytes, counts as 2: the size byte and the letter.
    u.fillerBytes = bytes;
    return u;
}

// Bytes beyond the fixed image size count whatever their value, so a single extra zero byte is
// reported as well.
Unshown PastTheImage(std::int64_t bytes)
{
    Unshown u;
    u.trailingAt = kImageSize;
    u.trailing = bytes;
    return u;
}

struct ReadCase
{
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::vector<SlotRecord> entries;
    // A row that leaves this out demands that the read report nothing at all as lost.
    Unshown unshown{};
};

// Each row pairs raw file bytes with the slots and the report they must give. Offsets count from
// the start of the file: 4 magic bytes, then blocks whose size includes their 48-byte header. So a
// 60-byte block has 12 body bytes, and the block after it starts at 64. If a header stays but its
// body is cut, the entry is kept; if the header itself is cut, even by one byte, there is no entry
// and its non-zero bytes are counted instead.
std::vector<ReadCase> ReadCases()
{
    // Title bytes above 0x7F must come through unchanged. The letter t is no hex digit, so it ends
    // the first escape.
    const std::string high = "\xE9t\xE9\xFF";
    // The image a save of the one entry A writes.
    const auto saved = [] {
        // Adds up to one full image: 4 magic bytes, 60 of block, 4 of filler header and 65468
        // zeros make 65536. The filler count is stored low byte first, so BC FF is 0xFFBC, or
        // 65468.
        return ImageBytes().Block(60, 0, "A").Raw({0x08, 0x00, 0xBC, 0xFF}).Zeros(65468).bytes();
    };
    // The rows fix where the chain stops. A size of 48 makes types 0 and 1 the last entry, while
    // type 2 goes on to the next block. A negative size, or size 0 with type 7, is still shown but
    // is the last entry. An all-zero header, a size of 30 with type 1 and the filler's size of 8
    // end the chain without giving an entry. Blocks after a last entry are counted as blocks, but
    // after a header that is no entry only their non-zero bytes are counted.
    return {
        {"EmptyFile", {}, {}, NoMagic()},
        {"ThreeBytes", {0xD7, 0x31, 0xA7}, {}, NoMagic()},
        {"MagicOnly", ImageBytes().bytes(), {}},
        // A save writes its filler over the block: its size, title and body.
        {"ZeroHeaderEndsChain",
         ImageBytes().Zeros(48).Block(60, 0, "A").bytes(),
         {},
         NotZeroAfterEnd(52, 1 + 1 + 12)},
        {"BlockEndingAtFileEnd",
         ImageBytes().Block(60, 0, "ONE").bytes(),
         {BlockEntry(60, 0, "ONE")}},
        {"BlocksThenZeros",
         ImageBytes().Block(60, 0, "A").Block(100, 1, "B", 0x10).Zeros(48).bytes(),
         {BlockEntry(60, 0, "A"), BlockEntry(100, 1, "B", 0x10)}},
        {"FieldsDecodedLittleEndian",
         ImageBytes().Header(52, 1, high, 0x12345678, -2, INT32_MIN).Raw({1, 2, 3, 4}).bytes(),
         {WithFields(Entry(52, 1, high, {1, 2, 3, 4}), 0x12345678, -2, INT32_MIN)}},
        {"SizeZeroWithTypeIsLastEntry",
         ImageBytes().Header(0, 7, "Z").Block(60, 0).bytes(),
         {Entry(0, 7, "Z")},
         AfterEnd(52, 1)},
        {"SaveStateOf48IsLastEntry",
         ImageBytes().Block(60, 0, "A").Header(48, 0, "S").Block(60, 0, "NOT").bytes(),
         {BlockEntry(60, 0, "A"), Entry(48, 0, "S")},
         AfterEnd(112, 1)},
        {"BlocksAfterTheEndAreCounted",
         ImageBytes().Header(48, 0, "S").Block(60, 0, "X").Block(60, 1, "Y").Zeros(48).bytes(),
         {Entry(48, 0, "S")},
         AfterEnd(52, 2)},
        {"FillerAfterTheEndIsNoBlock",
         ImageBytes().Header(48, 0, "S").Raw({0x08, 0x00, 0xF8, 0xFF}).Zeros(100).bytes(),
         {Entry(48, 0, "S")}},
        {"SramOf48IsLastEntry",
         ImageBytes().Header(48, 1, "S").Block(60, 0, "NOT").bytes(),
         {Entry(48, 1, "S")},
         AfterEnd(52, 1)},
        {"ShortHeaderIsNoEntry",
         ImageBytes().Block(60, 0, "A").Header(30, 1, "X").Block(60, 0, "NOT").bytes(),
         {BlockEntry(60, 0, "A")},
         NotZeroAfterEnd(64, 3 + 1 + 3 + 12)},
        {"FillerIsNoEntry",
         ImageBytes().Block(60, 0, "A").Raw({0x08, 0x00, 0xBC, 0xFF}).Zeros(200).bytes(),
         {BlockEntry(60, 0, "A")}},
        {"NegativeTypeBodyIsRead",
         ImageBytes().Block(60, -3, "N").Block(50, 0, "NEXT").bytes(),
         {BlockEntry(60, -3, "N"), BlockEntry(50, 0, "NEXT")}},
        {"ConfigOf48GoesOn",
         ImageBytes().Header(48, 2, "CFG").Block(60, 0, "A").bytes(),
         {Entry(48, 2, "CFG"), BlockEntry(60, 0, "A")}},
        {"ConfigBodyIsHeld",
         ImageBytes().Block(60, 2, "CFG").Block(60, 0, "A").bytes(),
         {BlockEntry(60, 2, "CFG"), BlockEntry(60, 0, "A")}},
        {"NegativeSizeIsLastEntry",
         ImageBytes().Block(60, 0, "A").Header(-4, 2, "NEG").Block(60, 0, "NOT").bytes(),
         {BlockEntry(60, 0, "A"), Entry(-4, 2, "NEG")},
         AfterEnd(112, 1)},
        {"AllBitsSetSizeIsLastEntry",
         ImageBytes().Header(-1, 0, "M").Block(60, 0).bytes(),
         {Entry(-1, 0, "M")},
         AfterEnd(52, 1)},
        {"HeaderCutByFileEnd",
         ImageBytes().Block(60, 0, "A").Header(60, 0, "B").Cut(4 + 60 + 47).bytes(),
         {BlockEntry(60, 0, "A")},
         NotZeroAfterEnd(64, 2)},
        {"BodyCutByFileEnd",
         ImageBytes().Block(100, 0, "A").Cut(4 + 48 + 10).bytes(),
         {Entry(100, 0, "A", CutBody())},
         CutAt(0, 4, 10)},
        {"MagicDiffers",
         ImageBytes({0, 0, 0, 0}).Block(60, 0, "A").bytes(),
         {BlockEntry(60, 0, "A")},
         NoMagic()},
        {"FortyBlocksThenEnd", FortyBlocks().Zeros(48).bytes(), FortyEntries()},
        {"FortyBlocksThenFiller", FortyBlocks().Raw({0x08, 0x00, 0x00, 0x10}).Zeros(4096).bytes(),
         FortyEntries()},
        {"FortyBlocksThenCutHeader", FortyBlocks().Header(60, 0).Cut(4 + 40 * 50 + 47).bytes(),
         FortyEntries(), NotZeroAfterEnd(4 + 40 * 50, 1)},
        {"FortyOneBlocks", FortyBlocks().Block(60, 0, "41").bytes(), FortyEntries(),
         Past40(4 + 40 * 50)},
        {"FortyBlocksThenSizeZeroEntry", FortyBlocks().Header(0, 3).bytes(), FortyEntries(),
         Past40(4 + 40 * 50)},
        // What a save of the entries would not write again.
        {"OneFillerByteNotZero",
         [&]
         {
             std::vector<std::uint8_t> b = saved();
             // The filler's zeros start at offset 68, so this byte lies well inside them and no
             // header is disturbed.
             b[40000] = 1;
             return b;
         }(),
         {BlockEntry(60, 0, "A")},
         NotZeroAfterEnd(40000, 1)},
        {"FillerCountIsNoLoss",
         ImageBytes().Block(60, 0, "A").Raw({0x08, 0x00, 0xFF, 0xFF}).Zeros(10).bytes(),
         {BlockEntry(60, 0, "A")}},
        {"OneBytePastTheImage",
         [&]
         {
             std::vector<std::uint8_t> b = saved();
             b.push_back(0);
             return b;
         }(),
         {BlockEntry(60, 0, "A")},
         PastTheImage(1)},
        {"FiveThousandBytesPastTheImage",
         [&]
         {
             std::vector<std::uint8_t> b = saved();
             // Only the 5000 added bytes get the value 0x55. The image before them stays as saved,
             // so nothing but the trailing bytes may be reported.
             b.resize(kImageSize + 5000, 0x55);
             return b;
         }(),
         {BlockEntry(60, 0, "A")},
         PastTheImage(5000)},
        {"NoMagicAndZeros", std::vector<std::uint8_t>(kImageSize, 0), {}, NoMagic()},
        // Larger than one 64 KiB read of the file reader.
        {"ChainCrossesSixtyFourKiB",
         ImageBytes()
             .Block(30000, 0, "A", 1)
             .Block(30000, 1, "B", 2)
             .Block(30000, 0, "C", 3)
             .bytes(),
         {BlockEntry(30000, 0, "A", 1), BlockEntry(30000, 1, "B", 2),
          BlockEntry(30000, 0, "C", 3)}},
        {"BodyCutShortPastSixtyFourKiB",
         ImageBytes()
             .Block(30000, 0, "A", 1)
             .Block(30000, 1, "B", 2)
             .Block(30000, 0, "C", 3)
             .Cut(4 + 60000 + 48 + 7000)
             .bytes(),
         {BlockEntry(30000, 0, "A", 1), BlockEntry(30000, 1, "B", 2),
          []
          {
              SlotRecord c = BlockEntry(30000, 0, "C", 3);
              // The block has 30000 - 48 = 29952 body bytes and the file holds 7000 of them, so
              // the other 22952 are expected as zeros.
              std::fill(c.data.begin() + 7000, c.data.end(), std::uint8_t{0});
              return c;
          }()},
         CutAt(2, 4 + 60000, 7000)},
    };
}

// Holds no state. It gives the three tests below one suite, so that each of them runs on every row
// of ReadCases.
class ParseImageCase : public testing::TestWithParam<ReadCase>
{
};

TEST_P(ParseImageCase, ReadsTheChain)
{
    const ReadCase& c = GetParam();
    const ParsedImage image = ParseImage(c.bytes);
    ExpectPane(image.slots, c.entries);
    EXPECT_EQ(image.unshown, c.unshown);
}

// The file reader takes the bytes in windows of its own; it must see exactly
// what the reader of bytes in memory sees.
TEST_P(ParseImageCase, ReadsTheSameFromAFile)
{
    const ReadCase& c = GetParam();
    test::TempDir dir;
    const std::string path = dir.file("image.sav");
    test::WriteAll(path, c.bytes);
    SlotTable table;
    const ReadResult result = ReadSRAM(table, path, Pane::Source, RealFileSystem());
    // Even an empty file or one without the magic must read as Ok. What is wrong with its content
    // appears only in the unshown record; the other statuses are for files that cannot be opened
    // or read.
    ASSERT_EQ(result.status, ReadStatus::Ok);
    ExpectPane(table.pane(Pane::Source), c.entries);
    EXPECT_EQ(result.unshown, c.unshown);
}

// Without the bodies the chain is read the same, from memory and from a
// file: the same headers, and the same facts of what the read could not
// show, a body cut short included. The body each slot would hold is still
// known from its header.
TEST_P(ParseImageCase, ReadsTheSameHeadersWithoutTheBodies)
{
    const ReadCase& c = GetParam();
    const ParsedImage image = ParseHeaders(c.bytes, static_cast<std::int64_t>(c.bytes.size()));
    std::vector<SlotRecord> headers = c.entries;
    for (SlotRecord& r : headers)
    {
        // Has to run before the body is cleared, as it compares the length worked out from the
        // header with the body the full read gives. A body cut short still counts in full, 52 for
        // size 100, and a negative size gives 0.
        EXPECT_EQ(BodyBytes(r.header), static_cast<std::int64_t>(r.data.size()));
        r.data.clear();
    }
    ExpectPane(image.slots, headers);
    EXPECT_EQ(image.unshown, c.unshown);

    test::TempDir dir;
    const std::string path = dir.file("image.sav");
    test::WriteAll(path, c.bytes);
    PaneSlots slots{};
    const ReadResult result = ReadHeaders(slots, path, RealFileSystem());
    ASSERT_EQ(result.status, ReadStatus::Ok);
    ExpectPane(slots, headers);
    EXPECT_EQ(result.unshown, c.unshown);
}

// The row's name becomes part of the test's name, so names must be unique within a table and made
// of characters googletest accepts.
INSTANTIATE_TEST_SUITE_P(SaveImage, ParseImageCase, testing::ValuesIn(ReadCases()),
                         [](const auto& row) { return row.param.name; });

// Slots after the list stay value-initialized, which the writer takes as empty. The list must not
// be longer than the pane, since the index is not checked; one write case does fill slot 40, the
// 41st.
PaneSlots PaneOf(const std::vector<SlotRecord>& entries)
{
    PaneSlots slots{};
    for (std::size_t i = 0; i < entries.size(); ++i)
        slots[i] = entries[i];
    return slots;
}

// Expected image, encoded by the test's own builder.
std::vector<std::uint8_t> ExpectedImage(const std::vector<SlotRecord>& entries)
{
    ImageBytes image;
    for (const SlotRecord& e : entries)
    {
        // Takes the whole title array, zero bytes included, so the title is encoded exactly as the
        // slot holds it.
        const std::string title(e.header.title.begin(), e.header.title.end());
        image
            .Header(e.header.size, e.header.type, title, e.header.extra, e.header.frames,
                    e.header.checksum)
            .Raw(e.data);
    }
    // The size so far already includes the magic, so the 4 taken off here is the filler's own
    // header. One 60-byte block gives 65536 - 4 - 64 = 65468. The entries must fit the image, or
    // this unsigned subtraction wraps round.
    const std::size_t zeros = kImageSize - 4 - image.bytes().size();
    // The count goes in as 16 bits, low byte first. Its largest value, with no entries, is 65528,
    // so it fits.
    image.Raw({0x08, 0x00, static_cast<std::uint8_t>(zeros & 0xFF),
               static_cast<std::uint8_t>(zeros >> 8)});
    return image.Zeros(zeros).bytes();
}

struct WriteCase
{
    std::string name;
    std::vector<SlotRecord> slots; // as the pane holds them, empty slots included
    std::vector<SlotRecord> written;
    // Sum over the written entries of the 48-byte header and the body actually held, without the
    // magic and the filler.
    std::int32_t blockBytes;
};

// An entry counts with the body it holds, not with the size in its header: size 100 with 4 body
// bytes takes 48 + 4 = 52. Writing stops at the first empty slot, even when entries follow it, and
// never goes past the fortieth. The largest row, 32767 + 32761 = 65528 bytes, leaves room only for
// the magic and the filler header.
std::vector<WriteCase> WriteCases()
{
    std::vector<SlotRecord> fortyOne = FortyEntries();
    fortyOne.push_back(BlockEntry(60, 0, "SLOT40"));
    // Negative and large values in the three fields show that they are written as they stand, not
    // worked out afresh.
    const SlotRecord odd = WithFields(BlockEntry(60, 1, "ODD"), -7, 3600, 0x0BADF00D);
    return {
        {"EmptyDestination", {}, {}, 0},
        {"OneEntry", {odd}, {odd}, 60},
        {"BodyLengthNotSize",
         {Entry(100, 0, "SHORT", {1, 2, 3, 4})},
         {Entry(100, 0, "SHORT", {1, 2, 3, 4})},
         52},
        {"StopsAtFirstEmptySlot",
         {BlockEntry(60, 0, "A"), Entry(0, 0), BlockEntry(60, 0, "B")},
         {BlockEntry(60, 0, "A")},
         60},
        {"SlotFortyNeverWritten", fortyOne, FortyEntries(), 40 * 50},
        {"FullToTheLastByte",
         {BlockEntry(32767, 0, "BIG"), BlockEntry(32761, 1, "BIG2")},
         {BlockEntry(32767, 0, "BIG"), BlockEntry(32761, 1, "BIG2")},
         kMaxBlockBytes},
    };
}

class BuildImageCase : public testing::TestWithParam<WriteCase>
{
};

TEST_P(BuildImageCase, WritesEntriesAndFiller)
{
    const WriteCase& c = GetParam();
    const PaneSlots slots = PaneOf(c.slots);
    EXPECT_EQ(WrittenBlockBytes(slots), c.blockBytes);
    const std::vector<std::uint8_t> image = BuildImage(slots);
    // Stops here on a wrong length, before the whole images are compared.
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kImageSize));
    EXPECT_EQ(image, ExpectedImage(c.written));
}

INSTANTIATE_TEST_SUITE_P(SaveImage, BuildImageCase, testing::ValuesIn(WriteCases()),
                         [](const auto& row) { return row.param.name; });

TEST(SaveImage, EmptyDestinationBytes)
{
    const std::vector<std::uint8_t> image = BuildImage(PaneSlots{});
    // Written out by hand, so that this test does not lean on the image builder. The last two
    // bytes are the filler count 0xFFF8, or 65528, which is 65536 less these 8 bytes.
    const std::vector<std::uint8_t> head{0xD7, 0x31, 0xA7, 0x57, 0x08, 0x00, 0xF8, 0xFF};
    // The plain number pins the file size itself, which a comparison with kImageSize would not do.
    ASSERT_EQ(image.size(), 65536u);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), image.begin()));
    EXPECT_TRUE(std::all_of(image.begin() + 8, image.end(), [](std::uint8_t b) { return b == 0; }));
}

// Checks the header layout byte by byte: 16-bit size and type, three 32-bit fields, then the
// title, all numbers low byte first. The two blocks fill 65528 bytes, so the image ends in a
// filler header with count 0 and no zeros after it.
TEST(SaveImage, HeaderBytesAndZeroLengthFiller)
{
    std::vector<std::uint8_t> body(32767 - 48, 0x5A);
    SlotRecord big = Entry(32767, 1, "AB", body);
    big.header.extra = 0x01020304;
    big.header.frames = -2;
    big.header.checksum = 0x7FFFFFFE;
    const std::vector<std::uint8_t> image = BuildImage(PaneOf({big, BlockEntry(32761, 0, "C")}));
    ASSERT_EQ(image.size(), 65536u);

    std::vector<std::uint8_t> header{0xFF, 0x7F, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01, 0xFE,
                                     0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 'A',  'B'};
    // Pads the title with zeros up to the full 48 bytes of the header.
    header.resize(48, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 4, image.begin() + 52), header);
    EXPECT_EQ(std::vector<std::uint8_t>(image.end() - 4, image.end()),
              (std::vector<std::uint8_t>{0x08, 0x00, 0x00, 0x00}));
}

struct RoundTripCase
{
    std::string name;
    std::vector<SlotRecord> entries;
};

// Every row can be read back in full, because an entry that ends the chain appears only in last
// place. Blocks of 32767 and 32733 bytes leave 32 bytes for the filler, less than a header, and
// the reader must not report that rest as lost. The row after it leaves only the 4 bytes of the
// filler header.
std::vector<RoundTripCase> RoundTripCases()
{
    return {
        {"EmptyDestination", {}},
        {"MixedKinds",
         {BlockEntry(60, 0, "SAVE"), Entry(48, 2, "CFG"), BlockEntry(100, 2, "CFG2"),
          BlockEntry(70, -1, "ODD"), WithFields(BlockEntry(200, 1, "SRAM"), 5, 7200, -9)}},
        {"LastEntryStopsChain", {BlockEntry(60, 0, "A"), Entry(48, 0, "LAST")}},
        {"FillerShorterThanHeader", {BlockEntry(32767, 0, "A"), BlockEntry(32733, 1, "B")}},
        {"NoRoomForFiller", {BlockEntry(32767, 0, "A"), BlockEntry(32761, 1, "B")}},
        {"FortyEntries", FortyEntries()},
    };
}

class RoundTripCaseTest : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(RoundTripCaseTest, ReadsBackExactlyWhatWasWritten)
{
    const RoundTripCase& c = GetParam();
    const ParsedImage image = ParseImage(BuildImage(PaneOf(c.entries)));
    ExpectPane(image.slots, c.entries);
    // An image the writer has made must give the reader nothing to report, its filler included.
    EXPECT_FALSE(image.unshown.any());
}

INSTANTIATE_TEST_SUITE_P(SaveImage, RoundTripCaseTest, testing::ValuesIn(RoundTripCases()),
                         [](const auto& row) { return row.param.name; });

struct HiddenCase
{
    std::string name;
    std::vector<SlotRecord> entries;
    int line;   // the entry that ends the chain early, -1 when none
    int hidden; // entries after it
};

// An entry that ends the chain matters only when others follow it. In last place it hides nothing,
// so the line stays -1. With A, a negative size and B, the line is 1 and one entry is hidden.
std::vector<HiddenCase> HiddenCases()
{
    return {
        {"NoEntries", {}, -1, 0},
        {"WholeBlocks", {BlockEntry(60, 0, "A"), BlockEntry(100, 2, "C")}, -1, 0},
        {"ChainEnderLast", {BlockEntry(60, 0, "A"), Entry(48, 1, "LAST")}, -1, 0},
        {"SaveStateOf48First",
         {Entry(48, 0, "S"), BlockEntry(60, 0, "A"), BlockEntry(60, 1, "B")},
         0,
         2},
        {"NegativeSizeInMiddle",
         {BlockEntry(60, 0, "A"), Entry(-4, 2, "N"), BlockEntry(60, 0, "B")},
         1,
         1},
        {"SizeZeroTypeSeven", {Entry(0, 7, "Z"), BlockEntry(60, 0, "A")}, 0, 1},
        {"ConfigOf48GoesOn", {Entry(48, 2, "CFG"), BlockEntry(60, 0, "A")}, -1, 0},
    };
}

class HiddenCaseTest : public testing::TestWithParam<HiddenCase>
{
};

// The warning and the reader agree: what it calls hidden is what a save and
// a load lose.
TEST_P(HiddenCaseTest, NamesWhatTheNextLoadLoses)
{
    const HiddenCase& c = GetParam();
    const PaneSlots pane = PaneOf(c.entries);
    const HiddenEntries found = FindHiddenEntries(pane);
    EXPECT_EQ(found.line, c.line);
    EXPECT_EQ(found.hidden, c.hidden);
    // Saves and loads the pane in memory, then counts what is left. For the row with three entries
    // and the ending one first, 3 - 2 = 1 must come back.
    EXPECT_EQ(CountSlots(ParseImage(BuildImage(pane)).slots),
              static_cast<int>(c.entries.size()) - c.hidden);
}

INSTANTIATE_TEST_SUITE_P(SaveImage, HiddenCaseTest, testing::ValuesIn(HiddenCases()),
                         [](const auto& row) { return row.param.name; });

// A table and a path in a fresh folder, for reading and writing real files.
class ImageFile : public testing::Test
{
  protected:
    // The destination over path, with no backup: only the image is written.
    test::SaveEnded Save(FileSystem& fs = RealFileSystem())
    {
        return test::SaveOver(table.pane(Pane::Destination), path, BackupPolicy::None,
                              BackupPlace{std::string(), fs, nullptr});
    }

    // Must stay declared before path, whose initializer uses it; members are initialized in the
    // order of declaration.
    test::TempDir dir;
    std::string path = dir.file("image.sav");
    SlotTable table;
};

TEST_F(ImageFile, SaveWritesTheDestination)
{
    table.slot(Pane::Destination, 0) = BlockEntry(60, 0, "A");
    // Gives the other pane different content, so a save that took the wrong pane, or both, would
    // not match the expected image.
    table.slot(Pane::Source, 0) = BlockEntry(70, 1, "SRC");
    const test::SaveEnded result = Save();
    EXPECT_EQ(result.status, SaveStatus::Ok);
    EXPECT_EQ(result.blockBytes, 60);
    EXPECT_EQ(test::ReadAll(path), ExpectedImage({BlockEntry(60, 0, "A")}));
}

TEST_F(ImageFile, SaveRefusesOverCapacityWithoutTouchingFiles)
{
    table.slot(Pane::Destination, 0) = BlockEntry(32767, 0, "A");
    // One byte too many: 32767 + 32762 = 65529, where 65528 is the most that fits. BuildImage
    // answers this with an empty vector.
    table.slot(Pane::Destination, 1) = BlockEntry(32762, 0, "B");
    EXPECT_TRUE(BuildImage(table.pane(Pane::Destination)).empty());

    test::FailingFileSystem fs;
    test::SaveEnded result = Save(fs);
    EXPECT_EQ(result.status, SaveStatus::TooLarge);
    EXPECT_EQ(result.blockBytes, kMaxBlockBytes + 1);
    // With no file there before, the refused save must not create one, nor ask for a temporary
    // folder.
    EXPECT_TRUE(dir.entries().empty());
    EXPECT_TRUE(fs.tempFolders.empty());

    // The same refusal again, now over an existing file whose bytes must survive.
    const std::vector<std::uint8_t> old{1, 2, 3};
    test::WriteAll(path, old);
    result = Save();
    EXPECT_EQ(result.status, SaveStatus::TooLarge);
    EXPECT_EQ(test::ReadAll(path), old);
}

TEST_F(ImageFile, SaveThatFailsKeepsOldFile)
{
    const std::vector<std::uint8_t> old{9, 8, 7};
    test::WriteAll(path, old);
    table.slot(Pane::Destination, 0) = BlockEntry(60, 0, "A");
    test::FailingFileSystem fs;
    // Fails the save at the rename, the step that would put the new image in place of the old
    // file.
    fs.failAt = FileStep::Rename;
    fs.error = ENOSPC;

    const test::SaveEnded result = Save(fs);
    EXPECT_EQ(result.status, SaveStatus::FileError);
    EXPECT_EQ(result.file.failed, FileStep::Rename);
    EXPECT_EQ(result.file.error, ENOSPC);
    EXPECT_EQ(test::ReadAll(path), old);
    // The old file must also be the only one in the folder, so the failed save has left no
    // temporary file beside it.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"image.sav"});
}

TEST_F(ImageFile, ReadReplacesOnlyTheChosenPane)
{
    // Five old entries against the two in the file: slots 2 to 4 must come out cleared, not keep
    // their old content.
    for (int i = 0; i < 5; ++i)
        table.slot(Pane::Destination, i) = BlockEntry(60, 0, "OLD");
    table.slot(Pane::Source, 0) = BlockEntry(70, 1, "SRC");
    test::WriteAll(path, ImageBytes().Block(60, 1, "A").Header(48, 2, "CFG").Zeros(48).bytes());

    const ReadResult result = ReadSRAM(table, path, Pane::Destination, RealFileSystem());
    EXPECT_EQ(result.status, ReadStatus::Ok);
    EXPECT_FALSE(result.unshown.any());
    ExpectPane(table.pane(Pane::Destination), {BlockEntry(60, 1, "A"), Entry(48, 2, "CFG")});
    EXPECT_EQ(table.slot(Pane::Source, 0), BlockEntry(70, 1, "SRC"));
}

TEST_F(ImageFile, ReadReportsMoreThanFortyBlocks)
{
    test::WriteAll(path, FortyBlocks().Block(60, 0, "41").Block(60, 0, "42").bytes());
    const ReadResult result = ReadSRAM(table, path, Pane::Source, RealFileSystem());
    EXPECT_EQ(result.status, ReadStatus::Ok);
    EXPECT_TRUE(result.unshown.moreThan40());
    ExpectPane(table.pane(Pane::Source), FortyEntries());
}

TEST_F(ImageFile, ReadOfHugeFileTakesOnlyTheChain)
{
    test::WriteAll(path, ImageBytes().Block(60, 0, "A").Zeros(48).bytes());
    std::error_code ec;
    // Grows the file to 4 GiB after a chain that ends at offset 64. The cast keeps the shift from
    // overflowing an int, and the error code lets the test skip, not fail, where such a file
    // cannot be made.
    std::filesystem::resize_file(PathOf(path), std::uintmax_t{4} << 30, ec);
    if (ec)
        GTEST_SKIP() << "no sparse files here";
    const ReadResult result = ReadSRAM(table, path, Pane::Source, RealFileSystem());
    EXPECT_EQ(result.status, ReadStatus::Ok);
    ExpectPane(table.pane(Pane::Source), {BlockEntry(60, 0, "A")});
}

struct ReadFailCase
{
    const char* name;
    const char* file; // made a folder when folder is set
    const char* kind; // "", "folder" or "pipe" made under that name; "image" read through
                      // a file system whose reads fail
    ReadStatus status;
    int error;
};

// The failing reader answers each read with EIO, so the other three errors have to be found before
// the first read. A folder and a pipe count as CannotRead, and only the missing file as
// CannotOpen.
const ReadFailCase kReadFailCases[] = {
    {"MissingFile", "missing.sav", "", ReadStatus::CannotOpen, ENOENT},
    {"PathIsFolder", "folder.sav", "folder", ReadStatus::CannotRead, EISDIR},
    {"PathIsPipe", "pipe.sav", "pipe", ReadStatus::CannotRead, EINVAL},
    {"ReadFails", "image.sav", "image", ReadStatus::CannotRead, EIO},
};

// Opens files as the real one does, and fails every read of them.
class FailingReads : public ForwardingFileSystem
{
  public:
    FailingReads() : ForwardingFileSystem(RealFileSystem()) {}

    OpenedFile OpenToRead(const std::string& path) override
    {
        OpenedFile opened = inner_.OpenToRead(path);
        // Swaps the file only when the open succeeded, so a failed open passes on with its own
        // error.
        if (opened.file)
            opened.file = std::make_unique<Failing>();
        return opened;
    }

  private:
    struct Failing : ReadingFile
    {
        int ReadAt(std::int64_t, std::span<std::uint8_t>, std::size_t& done) override
        {
            done = 0;
            return EIO;
        }
    };
};

class ReadSRAMFailure : public testing::TestWithParam<ReadFailCase>
{
};

TEST_P(ReadSRAMFailure, LeavesThePaneAsItWas)
{
    const ReadFailCase& c = GetParam();
    test::TempDir dir;
    const std::string path = dir.file(c.file);
    if (std::string_view(c.kind) == "folder")
        std::filesystem::create_directory(PathOf(path));
    if (std::string_view(c.kind) == "pipe")
    {
        if (test::kWindows)
            GTEST_SKIP() << test::kNoFifos;
        ASSERT_EQ(test::MakeFifo(path), 0);
    }
    if (std::string_view(c.kind) == "image")
        test::WriteAll(path, ImageBytes().Block(60, 1, "A").Zeros(48).bytes());
    SlotTable table;
    table.slot(Pane::Destination, 0) = BlockEntry(60, 0, "UNSAVED");
    table.slot(Pane::Destination, 1) = Entry(48, 2, "CFG");
    // A copy taken before the read, holding entries not yet saved, against which the whole pane is
    // compared afterwards.
    const PaneSlots before = table.pane(Pane::Destination);

    FailingReads failingReads;
    const ReadResult result = ReadSRAM(table, path, Pane::Destination, failingReads);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(table.pane(Pane::Destination), before);

    // The read of headers alone has to keep the same promise, so it starts from a filled pane and
    // must return the same status and error.
    PaneSlots headers = before;
    const ReadResult headersRead = ReadHeaders(headers, path, failingReads);
    EXPECT_EQ(headersRead.status, c.status);
    EXPECT_EQ(headersRead.error, c.error);
    EXPECT_EQ(headers, before);
}

// The name is a character pointer in this table, so it is turned into the std::string that
// googletest expects from a name generator.
INSTANTIATE_TEST_SUITE_P(SaveImage, ReadSRAMFailure, testing::ValuesIn(kReadFailCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tarnwick
