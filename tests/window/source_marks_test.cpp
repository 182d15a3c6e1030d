// The Source lines' marks against the Destination, Copy Newer, the Merge
// answer and Load as Source, in the real window on the offscreen platform.
#include "window/window_fixture.h"

#include "display/messages.h"
#include "image/save_image.h"
#include "window/backup_listing.h"
#include "window/sample_images.h"
#include "window/source_marks.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tarnwick::test
{
namespace
{

using Texts = std::vector<std::string>;

// Each kind of mark once: the Source against the Destination.
const std::vector<SlotRecord> kSource = {
    MakeBlock("Same", 1, 40, 10), MakeBlock("Newer", 1, 40, 3700), MakeBlock("Older", 1, 40, 100),
    MakeBlock("New", 1, 40, 1),   MakeBlock("Differs", 1, 40, 50), MakeBlock("Caf\xE9", 1, 40, 60),
};
// The order differs from that of the Source, so entries have to be paired by what they are and not
// by row. "New" has no partner, and "Differs" has 60 body bytes against 40 at the same 50 frames.
// "Newer" has 100 frames against 3700 and "Older" 160 against 100, which gives the differences of
// 3600 and 60 in the tooltips.
const std::vector<SlotRecord> kDest = {
    MakeBlock("Older", 1, 40, 160),  MakeBlock("Newer", 1, 40, 100),
    MakeBlock("Differs", 1, 60, 50), MakeBlock("Same", 1, 40, 10),
    MakeBlock("Caf\xE9", 1, 40, 60),
};

class SourceMarksTest : public WindowTest
{
  protected:
    // The base class comes first, since the files go into its directory. The images and the
    // remembered paths are in place before the window opens; nothing is loaded until a test clicks
    // for it.
    void SetUp() override
    {
        WindowTest::SetUp();
        src = dir.file("src.sav");
        dest = dir.file("dest.sav");
        WriteImage(src, kSource);
        WriteImage(dest, kDest);
        PresetPaths(src, dest);
        Open();
    }

    // Command1 loads the Source and Command6 the Destination, from the paths preset in SetUp.
    void LoadBoth()
    {
        Click("Command1");
        Click("Command6");
    }

    struct Mark
    {
        // The cache key of the line's icon, or 0 for a line without one. Comparing keys relies on
        // MarkIcon giving the same icon, not a new drawing, each time it is asked for the same
        // mark.
        qint64 icon;
        std::string tooltip;
        std::string description;
    };

    // Reads the marks in row order, from the Source list unless another is named.
    std::vector<Mark> Marks(const char* name = "slist1") const
    {
        std::vector<Mark> marks;
        auto* list = Find<QListWidget>(name);
        for (int k = 0; k < list->count(); ++k)
        {
            const QListWidgetItem* item = list->item(k);
            marks.push_back({item->icon().isNull() ? 0 : item->icon().cacheKey(),
                             item->toolTip().toStdString(),
                             item->data(Qt::AccessibleDescriptionRole).toString().toStdString()});
        }
        return marks;
    }

    // The icon, tooltip and accessible description of each line.
    void ExpectMarks(const std::vector<std::pair<Standing, std::string>>& want) const
    {
        const std::vector<Mark> marks = Marks();
        // Stops here if the counts differ, as the loop below indexes both vectors by the size of
        // want.
        ASSERT_EQ(marks.size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k)
        {
            EXPECT_EQ(marks[k].icon, MarkIcon(want[k].first).cacheKey()) << "line " << k;
            EXPECT_EQ(marks[k].tooltip, want[k].second) << "line " << k;
            EXPECT_EQ(marks[k].description, want[k].second) << "line " << k;
        }
    }

    std::string src;
    std::string dest;
};

TEST_F(SourceMarksTest, EachSourceLineIsMarkedAgainstTheDestination)
{
    Click("Command1");
    for (const Mark& m : Marks())
        EXPECT_EQ(m.icon, 0) << "no marks before there is a Destination";

    // The Source lines are already in the list when the Destination loads, so this also shows that
    // a load of one side marks the lines of the other.
    Click("Command6");
    ExpectMarks({
        {Standing::Same, "The same as in the Destination"},
        {Standing::NewerHere, "Newer than in the Destination by 00:01:00 (3600 frames)"},
        {Standing::OlderHere, "Older than in the Destination by 00:00:01 (60 frames)"},
        {Standing::OnlyHere, "New: not in the Destination"},
        {Standing::Differs, "Differs from the Destination at the same play time"},
        {Standing::Same, "The same as in the Destination"},
    });
    EXPECT_EQ(Lines("slist1"), (Texts{"Same", "Newer", "Older", "New", "Differs", "Caf\xC3\xA9"}))
        << "the lines keep their titles";
    // Five shapes, one for each kind.
    std::set<qint64> icons;
    // Equal icons would share a key and fall together in the set, so five keys mean five separate
    // icons.
    for (Standing s : {Standing::OnlyHere, Standing::Same, Standing::NewerHere, Standing::OlderHere,
                       Standing::Differs})
        icons.insert(MarkIcon(s).cacheKey());
    EXPECT_EQ(icons.size(), 5u);
}

TEST_F(SourceMarksTest, EachDestinationLineIsMarkedAgainstTheSource)
{
    LoadBoth();
    // In the order of the Destination's lines, and seen from its side: "Older" has 160 frames here
    // and 100 in the Source, so it has more play time by 60 frames, while "Newer" has less by
    // 3600.
    const Texts want = {
        "More play time than in the Source by 00:00:01 (60 frames)",
        "Less play time than in the Source by 00:01:00 (3600 frames)",
        "Differs from the Source at the same play time",
        "The same as in the Source",
        "The same as in the Source",
    };
    const std::vector<Mark> marks = Marks("slist2");
    ASSERT_EQ(marks.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k)
    {
        EXPECT_EQ(marks[k].tooltip, want[k]) << "line " << k;
        EXPECT_NE(marks[k].icon, 0) << "line " << k;
    }
    // The false asks for the mark without the dot, which is for saves held more than once.
    EXPECT_EQ(marks[0].icon, MarkIcon(MarkKind::More, false).cacheKey());
}

// A save held more than once, and the CFG, marked as such on both lists.
TEST_F(SourceMarksTest, RepeatsAndTheCfgAreMarked)
{
    WriteImage(src, {MakeBlock("CFG", 2, 64), MakeBlock("Sky", 1, 40, 10)});
    WriteImage(dest, {MakeBlock("Sky", 1, 40, 10), MakeBlock("Mole", 0, 40),
                      MakeBlock("Sky", 1, 40, 20), MakeBlock("Sky", 1, 40, 30)});
    LoadBoth();
    const std::vector<Mark> source = Marks("slist1");
    ASSERT_EQ(source.size(), 2u);
    EXPECT_EQ(source[0].tooltip, "CFG: the emulator's settings, never copied");
    EXPECT_EQ(source[0].icon, MarkIcon(MarkKind::NeverCopied, false).cacheKey());
    EXPECT_EQ(source[1].tooltip,
              "The same as in the Destination; the Destination holds it on lines 1, 3 and 4");
    const std::vector<Mark> marked = Marks("slist2");
    ASSERT_EQ(marked.size(), 4u);
    EXPECT_EQ(marked[0].tooltip, "The same as in the Source; held 3 times in this list, on lines "
                                 "1, 3 and 4");
    EXPECT_EQ(marked[2].tooltip,
              "Only here: not in the Source; held 3 times in this list, on lines 1, 3 and 4");
    EXPECT_EQ(marked[2].icon, MarkIcon(MarkKind::New, true).cacheKey()) << "with the dot";
    EXPECT_EQ(marked[1].tooltip, "Only here: not in the Source");
}

TEST(MarkIconTest, ASelectedLineShowsTheMarkAsItIs)
{
    for (const MarkKind kind : {MarkKind::New, MarkKind::More, MarkKind::Less, MarkKind::Differs})
    {
        const QIcon icon = MarkIcon(kind, true);
        // Qt tints an icon by itself for a selected line when it is given no pixmap for that mode,
        // which would change the colour of the mark. Equal images show that the icon brings its
        // own.
        EXPECT_EQ(icon.pixmap(16, QIcon::Selected).toImage(),
                  icon.pixmap(16, QIcon::Normal).toImage());
    }
}

TEST_F(SourceMarksTest, MarksFollowEveryEditAndLoad)
{
    LoadBoth();
    // Deleting the Destination's "Same" makes the Source's new.
    ClickLine("slist2", 3);
    Click("Command8");
    // Row 0 of the Source is "Same". The Source itself was not edited; its mark changes because
    // the Destination was.
    EXPECT_EQ(Marks()[0].tooltip, "New: not in the Destination");
    // Copied back, it is the same again.
    ClickLine("slist1", 0);
    Click("Command3");
    EXPECT_EQ(Marks()[0].tooltip, "The same as in the Destination");

    // A Source loaded anew is marked at once.
    WriteImage(src, {MakeBlock("Older", 1, 40, 160)});
    // The file now holds "Older" with 160 frames, as the Destination does, so the one line left is
    // the same on both sides.
    Click("Command1");
    ExpectMarks({{Standing::Same, "The same as in the Destination"}});
}

TEST_F(SourceMarksTest, CopyNewerByItsKeyIsOneEditOfTheDestination)
{
    LoadBoth();
    ASSERT_FALSE(window->isWindowModified());
    // Of the six Source entries only two are taken: "New" is appended and "Newer", with 3700
    // frames against 100, replaces slot 1. "Older" stays as it is, and "Differs" is reported
    // because play time cannot tell which of the two is the later one.
    QTest::keyClick(Find<QListWidget>("slist1"), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(window->isWindowModified()) << "the unsaved mark shows it";
    EXPECT_EQ(Lines("slist2"), (Texts{"Older", "Newer", "Differs", "Same", "Caf\xC3\xA9", "New"}));
    EXPECT_EQ(window->table().slot(Pane::Destination, 1), kSource[1]) << "replaced where it stood";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Copied \"New\" to the Destination. Replaced the older \"Newer\" in the "
              "Destination. Left alone: \"Differs\" has the same play time in both images but "
              "other bytes.");
    EXPECT_EQ(Marks()[1].tooltip, "The same as in the Destination");
    EXPECT_EQ(Marks()[3].tooltip, "The same as in the Destination");
    EXPECT_EQ(Marks()[2].tooltip, "Older than in the Destination by 00:00:01 (60 frames)");
    // The edit is in the window only; the file still has the bytes written in SetUp.
    EXPECT_EQ(ReadAll(dest), BuildImage(PaneOf(kDest))) << "nothing written";
}

TEST_F(SourceMarksTest, SaveOffersMergeWhenTheFileChangedAndShowsTheResult)
{
    LoadBoth();
    ClickLine("slist2", 3); // "Same"
    Click("Command8");
    // The emulator saves meanwhile.
    std::vector<SlotRecord> saved = kDest;
    // The file and the window have now each changed another entry since the load: the window
    // dropped "Same", the file has "Older" at 900 frames instead of 160. The merge has to keep
    // both changes.
    saved[0] = MakeBlock("Older", 1, 40, 900);
    WriteImage(dest, saved);

    messages.answers = {Answer::Merge};
    Click("Command7");
    // The first message is the question with the Merge button, the second tells what the merge
    // did.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].buttons, Buttons::YesNoMerge);
    EXPECT_EQ(Lines("slist2"), (Texts{"Older", "Newer", "Differs", "Caf\xC3\xA9"}));
    EXPECT_EQ(window->table().slot(Pane::Destination, 0), saved[0]);
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(ReadAll(dest), BuildImage(PaneOf(saved))) << "nothing written until Save";
    // The Source's "Older" has 100 frames against 900 now. 800 frames at 60 a second are 13.3
    // seconds, shown as 00:00:13.
    EXPECT_EQ(Marks()[2].tooltip, "Older than in the Destination by 00:00:13 (800 frames)");
}

TEST_F(SourceMarksTest, RealMessageBoxOffersMerge)
{
    // The fixture's window goes first, so that just the one opened next, with the real message
    // box, is at work.
    window.reset();
    OpenWithRealMessageBox();
    LoadBoth();
    ClickLine("slist2", 0);
    Click("Command8");
    // The file now holds one entry that was not loaded and none of those that were. The window's
    // own change is the deletion of "Older".
    WriteImage(dest, {MakeBlock("Other", 1, 40, 5)});
    bool offered = false;
    // Has to be set up before the click on Command7, which does not return while the message box
    // is open.
    WhenModal(
        [&](QDialog& box)
        {
            auto* merge = box.findChild<QPushButton*>(QStringLiteral("mergeAnswer"));
            offered = merge != nullptr;
            // Leaving early keeps offered false, so the check after the click reports the missing
            // button instead of a null pointer being used.
            if (merge == nullptr)
                return;
            // The merge's message comes next; closed as it opens.
            WhenModal([](QDialog&) {});
            merge->click();
        });
    Click("Command7");
    EXPECT_TRUE(offered);
    // What the file no longer holds and the window left alone stays out.
    EXPECT_EQ(Lines("slist2"), (Texts{"Other"}));
}

TEST_F(SourceMarksTest, BackupLoadedAsSourceGivesItsEntriesToCopyBack)
{
    LoadBoth();
    // Row 3 is "Same". The save below first backs up the file as it was, so the backup still holds
    // this entry while the image no longer does.
    ClickLine("slist2", 3);
    Click("Command8");
    messages.answers = {Answer::Yes};
    Click("Command7");
    ASSERT_EQ(BackupNames().size(), 1u);
    // Drops the messages of the save, so that the last check speaks only of loading the backup and
    // copying from it.
    messages.shown.clear();

    WhenModal(
        [&](QDialog& box)
        {
            auto* button = box.findChild<QPushButton*>(QStringLiteral("loadAsSource"));
            // A failed assertion here leaves only the lambda, not the test.
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isEnabled());
            button->click();
        });
    QTest::keyClick(Find<QListWidget>("slist2"), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(Lines("slist1"), (Texts{"Older", "Newer", "Differs", "Same", "Caf\xC3\xA9"}));
    // The backup was made during the test, so its time is read back from the listing and not
    // written down as a literal.
    EXPECT_EQ(BoxText("tSource"),
              dest + " (backup of " +
                  LocalTimeText(ListBackups(dest, BackupPlace{Backups(), RealFileSystem(), nullptr})
                                    .backups.front()
                                    .time) +
                  ")")
        << "the backup's time, not its file's name";
    EXPECT_EQ(Setting("sram8", "src"), src) << "a backup is not remembered as the Source";
    EXPECT_FALSE(window->isWindowModified());
    // Row 3 of the backup is "Same", the entry deleted from the Destination above.
    EXPECT_EQ(Marks()[3].tooltip, "New: not in the Destination");

    // One entry copied back from it.
    ClickLine("slist1", 3);
    Click("Command3");
    // The entry goes to the end of the Destination as any copy does, not back to row 3 where it
    // once stood.
    EXPECT_EQ(Lines("slist2"), (Texts{"Older", "Newer", "Differs", "Caf\xC3\xA9", "Same"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SourceMarksTest, BackupsOfManyChangesDoNotWidenTheDialog)
{
    std::vector<SlotRecord> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(MakeBlock("A long title of a save " + std::to_string(i), 1, 20));
    WriteImage(dest, many);
    Click("Command6");
    // Each delete moves the next line up to row 0, so deleting row 0 forty times empties the list.
    // The backup then differs from the saved image by all 40 titles, which makes its line in the
    // dialog as long as it gets here.
    for (int i = 0; i < 40; ++i)
    {
        ClickLine("slist2", 0);
        Click("Command8");
    }
    messages.answers = {Answer::Yes};
    Click("Command7");
    ASSERT_EQ(BackupNames().size(), 1u);

    // Filled in while the dialog is open and checked after it has closed.
    int width = 0;
    std::string row;
    WhenModal(
        [&](QDialog& box)
        {
            width = box.width();
            row = box.findChild<QListWidget*>(QStringLiteral("backupList"))
                      ->item(0)
                      ->text()
                      .toStdString();
        });
    QTest::keyClick(Find<QListWidget>("slist2"), Qt::Key_B, Qt::ControlModifier);
    // The first and the last title are both in the text, so the dialog is not kept narrow by
    // cutting the list of titles short.
    EXPECT_NE(row.find("\nAgainst the image now: holds \"A long title of a save 0\", "),
              std::string::npos)
        << row;
    EXPECT_NE(row.find(" and \"A long title of a save 39\""), std::string::npos) << row;
    EXPECT_LT(width, 1200);
}

} // namespace
} // namespace tarnwick::test
