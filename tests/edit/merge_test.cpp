/*
 * Checks a three-way merge of save entries: what the window loaded, what it holds now and what the
 * file holds now. The table rows give those three states and the expected result as short lists,
 * which are turned into panes, merged and compared both by name and as whole records. Separate
 * rows cover results that are refused for their count or size. The last tests start from the bytes
 * of a file, so that they also cover reading it before the merge.
 */
#include "edit/merge.h"

#include "display/entry_builders.h"
#include "display/listing.h"
#include "image/save_image.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;
using S = test::Save;
using Saves = std::vector<S>;

// Entries as "title@frames", each checked against the record it names.
using Listed = std::vector<std::string>;

// The frame count is part of the name because several entries share a title: A and A2 would
// otherwise look alike in a failed comparison.
std::string Named(const SlotRecord& r)
{
    return TitleText(r.header) + "@" + std::to_string(r.header.frames);
}

Listed Names(const std::vector<SlotRecord>& records)
{
    Listed names;
    for (const SlotRecord& r : records)
        names.push_back(Named(r));
    return names;
}

Listed Names(const Saves& saves)
{
    Listed names;
    for (const S& s : saves)
        names.push_back(Named(s.Make()));
    return names;
}

// Only the counted entries are named; the cleared slots after them are compared elsewhere.
Listed Names(const PaneSlots& slots)
{
    return Names(std::vector<SlotRecord>(slots.begin(), slots.begin() + CountSlots(slots)));
}

Saves Numbered(const char* prefix, int count)
{
    Saves saves;
    for (int i = 0; i < count; ++i)
        saves.push_back({prefix + std::to_string(i), 1});
    return saves;
}

// The first list is taken by value, so the caller's own list stays as it was.
Saves Join(Saves a, const Saves& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The lists from added on default to empty and are compared for every row. A row that leaves them
// out thus states that the merge reports nothing of that kind.
struct MergeCase
{
    const char* name;
    Saves loaded; // what the window read
    Saves edited; // what it holds now
    Saves now;    // the file now
    Saves want;
    // Added in the window and carried into the result. An entry that both sides added alike is not
    // listed.
    Saves added{};
    // Deleted in the window and unchanged in the file, hence dropped.
    Saves removed{};
    // Changed in the window only, listed as the window has it.
    Saves changed{};
    // Deleted in the window but changed in the file, so the file's version stays.
    Saves keptChanged{};
    // The window's version of an entry that both sides changed differently; the file's version
    // wins.
    Saves notTaken{};
    // Changed in the window but removed from the file, so the window's version stays.
    Saves keptRemoved{};
};

// A, A2 and A3 share a title and differ in their number, so they stand for one entry saved again.
const S A{"A", 10}, A2{"A", 20}, A3{"A", 30}, B{"B", 10}, B2{"B", 20}, C{"C", 10}, N{"N", 5},
    M{"M", 5};

// The window decides the order and the file supplies newer content: C, A, B merged with a changed
// B gives C, A, B2. An entry new in the file goes after the neighbour it follows there, so M comes
// after A even where the window moved A to the end. Where both sides added N with different
// numbers, both stay, the file's first.
const MergeCase kCases[] = {
    {"NothingChanged", {A, B}, {A, B}, {A, B}, {A, B}},
    {"OnlyTheFileChanged", {A, B}, {A, B}, {A2, B, M}, {A2, B, M}},
    {"AddedHere", {A}, {A, N}, {A}, {A, N}, {N}},
    {"DeletedHere", {A, B}, {A}, {A, B}, {A}, {}, {B}},
    {"ChangedThere", {A, B}, {A, B, N}, {A2, B}, {A2, B, N}, {N}},
    {"DeletedHereChangedThere", {A, B}, {B}, {A2, B}, {A2, B}, {}, {}, {}, {A2}},
    {"ReorderedHere", {A, B, C}, {C, A, B}, {A, B2, C}, {C, A, B2}},
    {"AddedThereFollowsItsNeighbour", {A, B, C}, {C, B, A}, {A, M, B, C}, {C, B, A, M}},
    {"AddedThereBeforeEverything", {A}, {A}, {M, A}, {M, A}},
    {"BothAddedTheSameEntry", {A}, {A, N}, {A, N}, {A, N}},
    {"BothAddedTheSameSaveAtOtherTimes",
     {A},
     {A, {"N", 1}},
     {A, {"N", 2}},
     {A, {"N", 2}, {"N", 1}},
     {{"N", 1}}},
    {"ChangedHere", {A, B}, {A2, B}, {A, B}, {A2, B}, {}, {}, {A2}},
    {"ChangedBothTheFilesKept", {A}, {A2}, {A3}, {A3}, {}, {}, {}, {}, {A2}},
    {"ChangedBothTheSame", {A}, {A2}, {A2}, {A2}},
    {"RemovedThere", {A, B}, {A, B}, {B}, {B}},
    {"RemovedBoth", {A, B}, {B}, {B}, {B}},
    {"ChangedHereRemovedThere", {A, B}, {A2, B}, {B}, {A2, B}, {}, {}, {}, {}, {}, {A2}},
    {"RepeatedSaveFirstCopyDeleted", {A, A2}, {A2}, {A, A2}, {A2}, {}, {A}},
    {"NothingLoaded", {}, {N, M}, {A}, {A, N, M}, {N, M}},
    {"EmptiedHere", {A, B}, {}, {A, B}, {}, {}, {A, B}},
};

class MergeEditsCase : public testing::TestWithParam<MergeCase>
{
};

TEST_P(MergeEditsCase, AppliesTheWindowsEditsToTheFile)
{
    const MergeCase& c = GetParam();
    const MergeResult r =
        MergeEdits(test::PaneOf(c.loaded), test::PaneOf(c.edited), test::PaneOf(c.now));
    ASSERT_EQ(r.status, MergeStatus::Merged);
    // Names are compared before the records, since a difference in titles is easier to read than
    // one in bytes.
    EXPECT_EQ(Names(r.slots), Names(c.want));
    EXPECT_EQ(r.slots, test::PaneOf(c.want)); // bytes and the cleared slots after them
    EXPECT_EQ(r.entries, static_cast<int>(c.want.size()));
    EXPECT_EQ(Names(r.added), Names(c.added));
    EXPECT_EQ(Names(r.removed), Names(c.removed));
    EXPECT_EQ(Names(r.changed), Names(c.changed));
    EXPECT_EQ(Names(r.keptChanged), Names(c.keptChanged));
    EXPECT_EQ(Names(r.notTaken), Names(c.notTaken));
    EXPECT_EQ(Names(r.keptRemoved), Names(c.keptRemoved));
}

INSTANTIATE_TEST_SUITE_P(Merge, MergeEditsCase, testing::ValuesIn(kCases), test::CaseName());

// The entry count is what the merged result would have held, and it is reported even though the
// merge is refused.
struct RefusedCase
{
    const char* name;
    Saves loaded;
    Saves edited;
    Saves now;
    MergeStatus status;
    int entries;
};

// Three entries with this body need 90000 bytes.
const std::string kBody(30000, 'x');

// The first row gives 20 shared entries, 20 from the window and 1 from the file, 41 in all. The
// second comes to only 4 entries, so it is refused for its size and not for its count.
const RefusedCase kRefused[] = {
    {"MoreThan40", Numbered("F", 20), Join(Numbered("F", 20), Numbered("W", 20)),
     Join(Numbered("F", 20), {M}), MergeStatus::TooMany, 41},
    {"DoesNotFit",
     {A},
     {A, {"W", 1, kBody}},
     {A, {"F", 1, kBody}, {"G", 1, kBody}},
     MergeStatus::TooLarge,
     4},
};

class MergeRefusedCase : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(MergeRefusedCase, GivesNoResult)
{
    const RefusedCase& c = GetParam();
    const MergeResult r =
        MergeEdits(test::PaneOf(c.loaded), test::PaneOf(c.edited), test::PaneOf(c.now));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.entries, c.entries);
    // A refused merge must not hand back a partial pane that a caller could write out.
    EXPECT_EQ(CountSlots(r.slots), 0);
}

INSTANTIATE_TEST_SUITE_P(Merge, MergeRefusedCase, testing::ValuesIn(kRefused), test::CaseName());

TEST(Merge, AFileThatIsNoLongerAnImageIsRefused)
{
    const PaneSlots slots = test::PaneOf({A});
    // Has the size of an image but only zero bytes, so the right length alone does not pass.
    const std::vector<std::uint8_t> noMagic(kImageSize, 0);
    EXPECT_EQ(MergeWithFile(slots, slots, {}).status, MergeStatus::NotAnImage);
    EXPECT_EQ(MergeWithFile(slots, slots, noMagic).status, MergeStatus::NotAnImage);
    const std::vector<std::uint8_t> image = BuildImage(test::PaneOf({A2, M}));
    const MergeResult r = MergeWithFile(slots, test::PaneOf({A, N}), image);
    ASSERT_EQ(r.status, MergeStatus::Merged);
    // The file's changed A and its new M are kept, and the window's N is added after them.
    EXPECT_EQ(Names(r.slots), Names(Saves{A2, M, N}));
}

// The window changed nothing here, yet the merge is refused with a count of 42. Taking just the 40
// entries that are read would drop the other two from the file without a word.
TEST(Merge, BlocksOfTheFilePastTheFortiethCountInTheResult)
{
    // The emulator wrote 42 entries; the reader takes 40 of them.
    std::vector<std::uint8_t> now(kMagic.begin(), kMagic.end());
    // The image is put together by hand, the magic followed by one block per entry, and then
    // filled up with zeros to the full image size.
    for (const S& s : Numbered("F", 42))
    {
        const std::vector<std::uint8_t> block = BlockBytes(s.Make());
        now.insert(now.end(), block.begin(), block.end());
    }
    now.resize(kImageSize, 0);
    const PaneSlots loaded = test::PaneOf(Numbered("F", 3));
    const MergeResult r = MergeWithFile(loaded, loaded, now);
    EXPECT_EQ(r.status, MergeStatus::TooMany);
    EXPECT_EQ(r.entries, 42);
    EXPECT_EQ(CountSlots(r.slots), 0);
}

} // namespace
} // namespace tarnwick
