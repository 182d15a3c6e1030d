// Copy Newer, and the Merge answer of Save, against the in-memory controls.
#include "window/compare_commands.h"

#include "display/messages.h"
#include "image/save_image.h"
#include "support/doubles.h"
#include "support/temp_dir.h"
#include "window/sample_images.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarnwick::test
{
namespace
{

using Lines = std::vector<std::string>;

// The pane's entries, whatever its empty slots hold.
std::vector<SlotRecord> Entries(const PaneSlots& slots)
{
    // Entries sit packed from slot 0, so the first CountSlots(slots) slots are the whole content.
    // Leaving out the rest lets a test compare against a short vector instead of a full pane.
    return {slots.begin(), slots.begin() + CountSlots(slots)};
}

class FakePathBox : public PathBox
{
  public:
    std::string text;
    std::string Text() const override { return text; }
    void SetText(std::string_view t) override { text = t; }
};

// kA10 and kA30 share title, type and size and differ only in the last argument, the play time in
// frames. That makes them two states of one entry, 30 - 10 = 20 frames apart, which is the figure
// the merge messages below report.
const SlotRecord kA10 = MakeBlock("A", 1, 100, 10);
const SlotRecord kA30 = MakeBlock("A", 1, 100, 30);
const SlotRecord kB = MakeBlock("B", 1, 80, 5);
const SlotRecord kM = MakeBlock("M", 1, 60, 7);
const SlotRecord kN = MakeBlock("N", 1, 60, 9);

class CompareCommandsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        tDest.text = dest;
        c.loaded = {};
    }

    // Loads entries as the Destination's file, then lets the window hold
    // edited and the file become now.
    void EditedWhileTheFileChanged(const std::vector<SlotRecord>& loaded,
                                   const std::vector<SlotRecord>& edited,
                                   const std::vector<std::uint8_t>& now)
    {
        // The order matters. Load has to see the old file, RecordEdit needs the pane as it was
        // before the replacement, and the file is overwritten last so that Save finds it different
        // from what was loaded. Clearing the messages makes index 0 the first one Save shows.
        WriteImage(dest, loaded);
        Load(c, Pane::Destination);
        const PaneSlots before = table.pane(Pane::Destination);
        table.pane(Pane::Destination) = PaneOf(edited);
        RecordEdit(c, before, "Edit");
        WriteAll(dest, now);
        messages.shown.clear();
    }

    Lines Shown() const
    {
        Lines texts;
        for (const auto& s : messages.shown)
            texts.push_back(s.text);
        return texts;
    }

    TempDir dir;
    TempDir state;
    // dir has to be declared above this, and the table, boxes and lists above c, because members
    // are initialised in declaration order and these initialisers use the earlier ones.
    std::string dest = dir.file("dest.sav");
    SlotTable table;
    FakePathBox tSource, tDest;
    FakeListBox slist1, slist2, List3;
    FakeLabel ldeststats;
    ScriptedMessageBox messages;
    ScriptedFileDialog dialog;
    FileControls c{table,
                   tSource,
                   tDest,
                   slist1,
                   slist2,
                   ldeststats,
                   messages,
                   dialog,
                   dir.file("MRLXTOOL.ini"),
                   RealFileSystem(),
                   state.file("backups/")};
};

TEST_F(CompareCommandsTest, CopyNewerIsOneEditThatSaysWhatItDid)
{
    // A is in both panes and the source's copy has more play time (30 frames against 10), so it
    // replaces the old one in slot 0. B is new and goes after M. CFG is left out by its title.
    // Hence A, M, B.
    table.pane(Pane::Source) = PaneOf({kA30, kB, MakeBlock("CFG", 2, 0)});
    table.pane(Pane::Destination) = PaneOf({kA10, kM});
    List3.lines = {"details of A"};
    CopyNewerEntries(c, List3);
    EXPECT_EQ(Entries(table.pane(Pane::Destination)), (std::vector<SlotRecord>{kA30, kM, kB}));
    EXPECT_EQ(slist2.lines, (Lines{"A", "M", "B"}));
    EXPECT_TRUE(List3.lines.empty()) << "the details were of the entry replaced";
    EXPECT_TRUE(c.unsaved.Any());
    EXPECT_EQ(
        Shown(),
        (Lines{"Copied \"B\" to the Destination. Replaced the older \"A\" in the "
               "Destination. Not copied: \"CFG\" (an entry titled \"CFG\" is never copied)."}));
    EXPECT_EQ(messages.shown[0].buttons, Buttons::Ok);
}

TEST_F(CompareCommandsTest, CopyNewerWithNothingToCopyChangesAndMarksNothing)
{
    // The destination's A has 30 frames against the source's 10, so nothing qualifies. The list is
    // filled and selected by hand because a rebuild would lose the selection, which is how the
    // test can tell that none took place.
    table.pane(Pane::Source) = PaneOf({kA10});
    table.pane(Pane::Destination) = PaneOf({kA30});
    slist2.lines = {"A"};
    slist2.selected = 0;
    CopyNewerEntries(c, List3);
    EXPECT_EQ(Entries(table.pane(Pane::Destination)), (std::vector<SlotRecord>{kA30}));
    EXPECT_EQ(slist2.selected, 0) << "no rebuild";
    EXPECT_FALSE(c.unsaved.Any());
    EXPECT_EQ(Shown(), (Lines{"Nothing to copy: the Destination holds every Source entry, with as "
                              "much play time or more."}));
}

TEST_F(CompareCommandsTest, MergeShowsTheResultAndWritesOnlyOnSave)
{
    // The merge compares both sides with the loaded {A10, B}. The file's longer-played A and its
    // added M come in, the window's deletion of B stands because the file left B as it was, and N
    // goes last. The result is A30, M, N.
    const std::vector<std::uint8_t> now = BuildImage(PaneOf({kA30, kB, kM}));
    // The window deleted B and added N; the emulator saved A and added M.
    EditedWhileTheFileChanged({kA10, kB}, {kA10, kN}, now);
    messages.answers = {Answer::Merge};
    // Save returns false after a merge: only the pane has changed, and the file still holds
    // exactly the bytes in now.
    EXPECT_FALSE(Save(c));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].buttons, Buttons::YesNoMerge);
    EXPECT_EQ(messages.shown[0].preset, Answer::No);
    EXPECT_NE(messages.shown[0].text.find("In the file since then: added \"M\"; \"A\" played "
                                          "00:00:00 (20 frames) more."),
              std::string::npos)
        << "the question says what the file's changes are";
    EXPECT_EQ(messages.shown[1].text,
              "Merged the Destination's edits with \"" + dest +
                  "\" as it is now. From the file: added \"M\"; \"A\" played 00:00:00 (20 "
                  "frames) more. Added \"N\". Deleted \"B\". Nothing is written until you Save.");
    EXPECT_EQ(Entries(table.pane(Pane::Destination)), (std::vector<SlotRecord>{kA30, kM, kN}));
    EXPECT_EQ(slist2.lines, (Lines{"A", "M", "N"}));
    EXPECT_TRUE(c.unsaved.Any());
    EXPECT_EQ(ReadAll(dest), now);

    // The file is what the merge took: Save asks only to overwrite it.
    messages.shown.clear();
    messages.answers = {Answer::Yes};
    EXPECT_TRUE(Save(c));
    EXPECT_EQ(Shown(), (Lines{SaveQuestionAsked(SaveQuestion{dest, ask::Overwrite{}},
                                                table.pane(Pane::Destination))}));
    EXPECT_EQ(ReadAll(dest), BuildImage(PaneOf({kA30, kM, kN})));
    EXPECT_FALSE(c.unsaved.Any());
}

TEST_F(CompareCommandsTest, MergeKeepsAnEntryTheWindowDeletedThatTheFileChanged)
{
    // Here both sides touched A: the window deleted it and the file took it from 10 to 30 frames.
    // The file's copy wins, so the pane ends up equal to the file and no edit is left to save.
    EditedWhileTheFileChanged({kA10, kB}, {kB}, BuildImage(PaneOf({kA30, kB})));
    messages.answers = {Answer::Merge};
    Save(c);
    EXPECT_EQ(Entries(table.pane(Pane::Destination)), (std::vector<SlotRecord>{kA30, kB}));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].text.find("Kept \"A\", which you deleted: the file's copy changed "
                                          "since it was loaded."),
              std::string::npos)
        << messages.shown[1].text;
    EXPECT_FALSE(c.unsaved.Any()) << "the result is what the file holds";
}

struct RefusedCase
{
    const char* name;
    std::vector<SlotRecord> edited;
    std::vector<std::uint8_t> now;
    const char* why;
};

std::vector<SlotRecord> Many(const char* stem, int count)
{
    std::vector<SlotRecord> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(MakeBlock(std::string(stem) + std::to_string(i), 1, 20));
    return entries;
}

// Each row starts from a loaded {A10}. MoreThan40: the window deleted A and holds 40 entries, the
// file added M, 40 + 1 = 41. DoesNotFit: A, Theirs, More and Mine have 100 + 3 x 30000 body bytes
// plus a 48-byte header each, 90100 + 192 = 90292.
const RefusedCase kRefused[] = {
    {"NoLongerAnImage",
     {kA10, kN},
     std::vector<std::uint8_t>(100, 'x'),
     "the file is no longer an image"},
    {"EmptyNow", {kA10, kN}, {}, "the file is no longer an image"},
    {"MoreThan40", Many("W", 40), BuildImage(PaneOf({kA10, kM})),
     "the result would hold 41 entries, more than 40"},
    {"DoesNotFit",
     {kA10, MakeBlock("Mine", 1, 30000)},
     BuildImage(PaneOf({kA10, MakeBlock("Theirs", 1, 30000), MakeBlock("More", 1, 30000)})),
     "the result would take 90292 bytes, more than an image holds (65528)"},
};

class MergeRefusedTest : public CompareCommandsTest,
                         public ::testing::WithParamInterface<RefusedCase>
{
};

// Two messages are expected, the question and then the refusal. The pane is compared whole, empty
// slots included, so a merge that wrote part of its result before failing would show up here.
TEST_P(MergeRefusedTest, ChangesNothing)
{
    const RefusedCase& r = GetParam();
    EditedWhileTheFileChanged({kA10}, r.edited, r.now);
    const PaneSlots before = table.pane(Pane::Destination);
    messages.answers = {Answer::Merge};
    EXPECT_FALSE(Save(c));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text,
              "Could not merge with \"" + dest + "\": " + r.why + ". Nothing was changed.");
    EXPECT_EQ(table.pane(Pane::Destination), before);
    EXPECT_EQ(ReadAll(dest), r.now);
    EXPECT_TRUE(c.unsaved.Any());
}

TEST_F(CompareCommandsTest, MergeWithAFileGoneSinceTheQuestionSaysSo)
{
    EditedWhileTheFileChanged({kA10}, {kA10, kN}, BuildImage(PaneOf({kA30})));
    const PaneSlots before = table.pane(Pane::Destination);
    std::filesystem::remove(dest); // after Save looked, before the merge reads
    // Calls the merge directly because Save would look at the file first. With no question asked,
    // the refusal is the only message.
    EXPECT_FALSE(MergeDestinationWithFile(c));
    EXPECT_EQ(Shown(), (Lines{"Could not merge with \"" + dest +
                              "\": the file does not exist. Nothing was changed."}));
    EXPECT_EQ(table.pane(Pane::Destination), before);
}

INSTANTIATE_TEST_SUITE_P(Merge, MergeRefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tarnwick::test
