/*
 * Checks the file name BlockFileName proposes for a block: a row's title bytes are put in a header
 * and the result must equal the row's name exactly. Unsafe characters become underscores and outer
 * dots and blanks go, but a title with nothing else in it gives way to the entry's number.
 */
#include "window/entry_commands.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnwick::test
{
namespace
{

using tarnwick::test::PrintTo;

struct NameCase
{
    const char* name;
    std::string title; // bytes, up to 32
    std::string file;  // UTF-8
};

const NameCase kNames[] = {
    {"PlainTitle", "Quest 2", "Quest 2.blk"},
    {"CodePageLetter", "Caf\xE9", "Caf\xC3\xA9.blk"},
    {"SeparatorsAndReservedCharacters", "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j.blk"},
    {"ControlBytes", "x\ty\x7Fz", "x_y_z.blk"},
    {"UndefinedCodePageByte", "A\x81", "A_.blk"},
    {"LeadingDotWouldHideIt", "..hidden", "hidden.blk"},
    {"TrailingDotsAndBlanks", "end. .", "end.blk"},
    {"AllThirtyTwoBytes", std::string(32, 'W'), std::string(32, 'W') + ".blk"},
    {"EmptyTitle", "", "entry 3.blk"},
    {"OnlyBlanks", "    ", "entry 3.blk"},
    {"OnlyDots", "..", "entry 3.blk"},
    {"OnlyUnsafeCharacters", "/\\*\x01", "entry 3.blk"},
};

class BlockFileNameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(BlockFileNameTest, ProposesASafeName)
{
    const NameCase& c = GetParam();
    BlockHeader header;
    // std::copy checks no bounds, so a row's title has to fit the header's 32 bytes.
    std::copy(c.title.begin(), c.title.end(), header.title.begin());
    // The index counts from 0 and the name from 1: index 2 gives "entry 3.blk".
    EXPECT_EQ(BlockFileName(header, 2), c.file);
}

INSTANTIATE_TEST_SUITE_P(Titles, BlockFileNameTest, testing::ValuesIn(kNames), CaseName());

} // namespace
} // namespace tarnwick::test
