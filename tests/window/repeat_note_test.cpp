// The note under the Destination list when a copy repeats a save it holds:
// what it says, Replace, and Ctrl+Z.
#include "window/window_fixture.h"

#include "support/table_cases.h"
#include "window/sample_images.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace tarnwick::test
{
namespace
{

using Texts = std::vector<std::string>;

// These two blocks differ only in play time: 3660 less 60 is 3600 frames, the gap the note prints
// as 00:01:00.
const SlotRecord kOlder = MakeBlock("Sky Harbor", 1, 100, 60);
const SlotRecord kNewer = MakeBlock("Sky Harbor", 1, 100, 3660);

class RepeatNoteTest : public WindowTest
{
  protected:
    QString Note() const
    {
        // A hidden note reads as an empty string, so a test can treat "no note" and "no text"
        // alike.
        auto* note = Find<QWidget>("slist2Repeat");
        return note->isVisible() ? note->findChild<QLabel*>()->text() : QString();
    }
};

struct CopyCase
{
    const char* name;
    SlotRecord copied;
    const char* note; // "" for none
};

const CopyCase kCopies[] = {
    {"MorePlayTime", kNewer,
     "Line 3, \"Sky Harbor\", repeats line 1, with 00:01:00 (3600 frames) more play time."},
    {"SameBytes", kOlder, "Line 3, \"Sky Harbor\", repeats line 1, byte for byte."},
    {"OtherType", MakeBlock("Sky Harbor", 0, 100, 60), ""},
};

class RepeatCopyTest : public RepeatNoteTest, public ::testing::WithParamInterface<CopyCase>
{
};

TEST_P(RepeatCopyTest, CopyIsAppendedAndTheNoteSaysWhatItRepeats)
{
    OpenLoaded({GetParam().copied}, {kOlder, MakeBlock("Mole Run", 0, 50)});
    ClickLine("slist1", 0);
    Click("Command3");
    EXPECT_EQ(Lines("slist2"), (Texts{"Sky Harbor", "Mole Run", "Sky Harbor"}))
        << "appended as ever";
    EXPECT_TRUE(messages.shown.empty()) << "no message box";
    // The rows hold only the start of the note, hence startsWith; the Replace test checks how it
    // ends.
    const std::string note = GetParam().note;
    if (note.empty())
        EXPECT_TRUE(Note().isEmpty());
    else
        EXPECT_TRUE(Note().startsWith(QString::fromStdString(note))) << Note().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Copies, RepeatCopyTest, ::testing::ValuesIn(kCopies), CaseName());

TEST_F(RepeatNoteTest, ReplacePutsTheCopyWhereTheOldOneStoodAndUndoBringsBothBack)
{
    OpenLoaded({kNewer}, {kOlder, MakeBlock("Mole Run", 0, 50)});
    ClickLine("slist1", 0);
    Click("Command3");
    ASSERT_FALSE(Note().isEmpty());
    EXPECT_TRUE(Note().endsWith(QStringLiteral("; Ctrl+Z takes the copy back.")))
        << "names the key pressed below: " << Note().toStdString();
    QTest::mouseClick(Find<QPushButton>("replaceRepeat"), Qt::LeftButton);
    EXPECT_EQ(Lines("slist2"), (Texts{"Sky Harbor", "Mole Run"}));
    EXPECT_EQ(window->table().slot(Pane::Destination, 0), kNewer);
    EXPECT_EQ(Selected("slist2"), 0);
    EXPECT_TRUE(Note().isEmpty());

    // Replace and the copy are two undo steps. The first Ctrl+Z restores the three lines, the
    // second removes the copy, and the window then counts as unmodified again.
    QTest::keyClick(Find<QListWidget>("slist2"), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines("slist2"), (Texts{"Sky Harbor", "Mole Run", "Sky Harbor"}));
    QTest::keyClick(Find<QListWidget>("slist2"), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines("slist2"), (Texts{"Sky Harbor", "Mole Run"}));
    EXPECT_EQ(window->table().slot(Pane::Destination, 0), kOlder);
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(RepeatNoteTest, AnotherEditTakesTheNoteAway)
{
    OpenLoaded({kNewer}, {kOlder, MakeBlock("Mole Run", 0, 50)});
    ClickLine("slist1", 0);
    Click("Command3");
    ASSERT_FALSE(Note().isEmpty());
    // The edit is made on "Mole Run", a line the note does not speak of, so it is the edit itself
    // that clears the note.
    ClickLine("slist2", 1);
    Click("Command10");
    EXPECT_TRUE(Note().isEmpty());
}

} // namespace
} // namespace tarnwick::test
