// Several lines at once: how the user picks them in the entry lists, and
// the copy, delete, export and drags that act on all of them.
#include "display/messages.h"
#include "image/save_image.h"
#include "io/paths.h"
#include "support/table_cases.h"
#include "window/drag_drop.h"
#include "window/sample_images.h"
#include "window/widget_adapters.h"
#include "window/window_fixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>

namespace tarnwick::test
{
namespace
{

using tarnwick::test::PrintTo;
using Texts = std::vector<std::string>;
using Rows = std::vector<int>;

// Makes the titles stem0, stem1 and so on, with bodies of 10, 11, ... bytes. Both title and length
// differ from block to block, so a mixed-up or lost entry shows in a comparison. Calling it again
// with the same arguments gives the expected entries.
std::vector<SlotRecord> Blocks(const char* stem, int count)
{
    std::vector<SlotRecord> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back(MakeBlock(stem + std::to_string(i), 1, 10 + i));
    return blocks;
}

// The range is half open: RowsFrom(0, 40) gives rows 0 to 39.
Rows RowsFrom(int from, int to)
{
    Rows rows;
    for (int k = from; k < to; ++k)
        rows.push_back(k);
    return rows;
}

// The loading, clicking and key helpers are public because the free functions Click and Press, and
// the lambdas in the table of picks, use them from outside the class.
class SeveralLinesTest : public WindowTest
{
  public:
    void OpenWith(const std::vector<SlotRecord>& source, const std::vector<SlotRecord>& dest)
    {
        OpenLoaded(source, dest);
    }
    // Sends a real mouse click to the viewport, which is where an item view takes its mouse
    // events. The line is scrolled into view first, since visualItemRect gives viewport
    // coordinates and a click on a line out of sight would miss. A failed ASSERT_NE leaves only
    // this helper; the calling test goes on.
    void ClickLineWith(const char* list, int row, Qt::KeyboardModifiers modifiers)
    {
        auto* widget = Find<QListWidget>(list);
        QListWidgetItem* item = widget->item(row);
        ASSERT_NE(item, nullptr) << list << " line " << row;
        widget->scrollToItem(item);
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, modifiers,
                          widget->visualItemRect(item).center());
    }
    void Key(const char* list, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(Find<QListWidget>(list), key, modifiers);
    }

  protected:
    // Qt does not promise an order for selectedItems, so the rows are sorted before they are
    // compared with a literal such as {0, 2}.
    Rows SelectedRows(const char* list) const
    {
        Rows rows;
        auto* widget = Find<QListWidget>(list);
        for (const QListWidgetItem* item : widget->selectedItems())
            rows.push_back(widget->row(item));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    EntryList& List(const char* name) const
    {
        // The cast is unchecked, so the name must be that of a list that really is an EntryList.
        return static_cast<EntryList&>(*Find<QListWidget>(name));
    }

    std::string src = dir.file("a.sav");
    std::string dst = dir.file("b.sav");
};

// ---- picking lines --------------------------------------------------------------

struct PickCase
{
    const char* name;
    // The gesture takes the fixture as an argument because the table is built before any fixture
    // exists.
    std::function<void(SeveralLinesTest&)> pick;
    Rows selected;
    const char* details; // the first detail line: the current line's title
};

// A shorthand for the table below: it always clicks in the Source list, as Press always sends its
// keys there.
void Click(SeveralLinesTest& t, int row, Qt::KeyboardModifiers modifiers = {})
{
    t.ClickLineWith("slist1", row, modifiers);
}

void Press(SeveralLinesTest& t, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    t.Key("slist1", key, modifiers);
}

// The rows run on a Source of five lines, S0 to S4. The expected title is that of the current
// line, which need not be the first selected one: after a click on 0 and a Ctrl+click on 2 it is
// S2.
const PickCase kPicks[] = {
    {"PlainClickSelectsOne", [](SeveralLinesTest& t) { Click(t, 1); }, {1}, "Title: S1"},
    {"CtrlClickAddsALine",
     [](SeveralLinesTest& t)
     {
         Click(t, 0);
         Click(t, 2, Qt::ControlModifier);
     },
     {0, 2},
     "Title: S2"},
    {"ShiftClickSpans",
     [](SeveralLinesTest& t)
     {
         Click(t, 1);
         Click(t, 3, Qt::ShiftModifier);
     },
     {1, 2, 3},
     "Title: S3"},
    {"CtrlClickTakesOneOut",
     [](SeveralLinesTest& t)
     {
         Click(t, 0);
         Click(t, 2, Qt::ShiftModifier);
         // Row 1 leaves the selection {0, 1, 2} and cannot stay the line whose details are shown,
         // so the details go to S0, a line that is still selected.
         Click(t, 1, Qt::ControlModifier);
     },
     {0, 2},
     "Title: S0"},
    {"CtrlClickNeverTakesTheLastLine",
     [](SeveralLinesTest& t)
     {
         Click(t, 1);
         // The second click would empty the selection; the list keeps its one selected line
         // instead.
         Click(t, 1, Qt::ControlModifier);
     },
     {1},
     "Title: S1"},
    {"PlainClickAfterSeveralSelectsOne",
     [](SeveralLinesTest& t)
     {
         Click(t, 0);
         Click(t, 2, Qt::ControlModifier);
         Click(t, 3);
     },
     {3},
     "Title: S3"},
    {"ShiftArrowsExtend",
     [](SeveralLinesTest& t)
     {
         Click(t, 0);
         Press(t, Qt::Key_Down, Qt::ShiftModifier);
         Press(t, Qt::Key_Down, Qt::ShiftModifier);
     },
     {0, 1, 2},
     "Title: S2"},
    {"CtrlArrowsAndSpacePick",
     [](SeveralLinesTest& t)
     {
         Click(t, 0);
         // Ctrl+Down moves the current line and leaves the selection alone. Two presses go from 0
         // to 2, and Ctrl+Space then adds row 2 while row 1 stays out.
         Press(t, Qt::Key_Down, Qt::ControlModifier);
         Press(t, Qt::Key_Down, Qt::ControlModifier);
         Press(t, Qt::Key_Space, Qt::ControlModifier);
     },
     {0, 2},
     "Title: S2"},
    {"CtrlASelectsAll",
     [](SeveralLinesTest& t)
     {
         Click(t, 1);
         // Ctrl+A does not move the current line, so the details still show S1, the line clicked
         // before.
         Press(t, Qt::Key_A, Qt::ControlModifier);
     },
     {0, 1, 2, 3, 4},
     "Title: S1"},
};

class PickTest : public SeveralLinesTest, public ::testing::WithParamInterface<PickCase>
{
};

TEST_P(PickTest, SelectsTheLinesAndShowsTheCurrentOnesDetails)
{
    OpenWith(Blocks("S", 5), {});
    GetParam().pick(*this);
    EXPECT_EQ(SelectedRows("slist1"), GetParam().selected);
    EXPECT_EQ(Line("List2", 0), GetParam().details);
    // The details of one entry take five lines. A change of selection that filled the list twice
    // without clearing it would show as ten.
    EXPECT_EQ(Lines("List2").size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Gestures, PickTest, ::testing::ValuesIn(kPicks), CaseName());

// A plain click inside a selection takes just that line; a press on it that
// moves on into a drag takes them all. Both lists, with real mouse events.
struct InsideCase
{
    const char* name;
    const char* list;
    const char* details;
};

const InsideCase kInsides[] = {
    {"Source", "slist1", "List2"},
    {"Destination", "slist2", "List3"},
};

class InsideSelectionTest : public SeveralLinesTest,
                            public ::testing::WithParamInterface<InsideCase>
{
  protected:
    // Both lists get the same five blocks, so the same rows and titles are right for either
    // parameter. The selection is rows 0 to 3, which leaves row 4 outside it and makes row 1, used
    // by the tests, a line well inside.
    void SetUp() override
    {
        SeveralLinesTest::SetUp();
        OpenWith(Blocks("S", 5), Blocks("S", 5));
        ClickLineWith(GetParam().list, 0, {});
        ClickLineWith(GetParam().list, 3, Qt::ShiftModifier);
        ASSERT_EQ(SelectedRows(GetParam().list), (Rows{0, 1, 2, 3}));
    }
    // Does not scroll, so the line must already be in view.
    QPoint LineAt(int row) const
    {
        auto* widget = Find<QListWidget>(GetParam().list);
        return widget->visualItemRect(widget->item(row)).center();
    }
    QWidget* Viewport() const { return Find<QListWidget>(GetParam().list)->viewport(); }
};

TEST_P(InsideSelectionTest, PlainClickSelectsOnlyTheClickedLine)
{
    // Press and release fall on the same point, with no move between them, which is what makes
    // this a click. Row 1 is already selected at the press, so the other three lines have to be
    // dropped by the click itself.
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, LineAt(1));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, LineAt(1));
    EXPECT_EQ(SelectedRows(GetParam().list), Rows{1});
    EXPECT_EQ(Line(GetParam().details, 0), "Title: S1");
    EXPECT_EQ(Lines(GetParam().details).size(), 5u) << "filled once";
}

TEST_P(InsideSelectionTest, PressMovedIntoADragCarriesTheWholeSelection)
{
    std::vector<Rows> dragged;
    // The taker records the rows of a drag as it starts. The loop below watches this vector to
    // know when to stop moving.
    List(GetParam().list).SetDragTaker([&dragged](const Rows& rows) { dragged.push_back(rows); });
    const QPoint from = LineAt(1);
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, from);
    // Moves with the button held, as QTest's own move does not say.
    // The system's drag takes the moves after its start, and the release.
    for (int dx = 4; dragged.empty() && dx <= 4 * QApplication::startDragDistance(); dx += 4)
    {
        // The moves go out in steps of 4 pixels until a drag starts, or until four times the
        // system's start distance. With a distance of 10 that is 4, 8, 12 and at most 40. The
        // event's button is NoButton, as for any move, while the held buttons name the left one;
        // without that the list would see a mere hover.
        QMouseEvent move(QEvent::MouseMove, from + QPoint(dx, 0), Viewport()->mapToGlobal(from),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Viewport(), &move);
    }
    // Exactly one drag is expected, and the assertion also guards the access to dragged[0] when
    // none started.
    ASSERT_EQ(dragged.size(), 1u);
    EXPECT_EQ(dragged[0], (Rows{0, 1, 2, 3}));
    EXPECT_EQ(SelectedRows(GetParam().list), (Rows{0, 1, 2, 3})) << "a drag is no click";
}

INSTANTIATE_TEST_SUITE_P(Lists, InsideSelectionTest, ::testing::ValuesIn(kInsides), CaseName());

// ---- acting on them -------------------------------------------------------------

TEST_F(SeveralLinesTest, CopyAndDeleteActOnEverySelectedLine)
{
    std::vector<SlotRecord> source = Blocks("S", 4);
    // The Source is now S0, CFG, S1, S2, S3. The clicks below select rows 0 to 2 and row 4, so S2
    // is the one line left out and the CFG sits in the middle of the selection.
    source.insert(source.begin() + 1, MakeBlock("CFG", 2, 8));
    OpenWith(source, {MakeBlock("ONE", 1, 10)});
    ClickLineWith("slist1", 0, {});
    ClickLineWith("slist1", 2, Qt::ShiftModifier);
    ClickLineWith("slist1", 4, Qt::ControlModifier);
    Click("Command3");
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "S0", "S1", "S3"}));
    // The CFG is refused by itself: one message names it, and the three other selected lines are
    // still copied in their order.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "\"CFG\" was not copied. Don't port over the CFG.");

    // Rows 1 and 3 are S0 and S3, with S1 between them. After the delete S1 has moved up to row 1,
    // and the selection and the details go to it.
    ClickLineWith("slist2", 1, {});
    ClickLineWith("slist2", 3, Qt::ControlModifier);
    Key("slist2", Qt::Key_Delete);
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "S1"}));
    EXPECT_EQ(SelectedRows("slist2"), Rows{1});
    EXPECT_EQ(Line("List3", 0), "Title: S1");
}

TEST_F(SeveralLinesTest, FortyLinesAreMovedDeletedAndExported)
{
    OpenWith(Blocks("S", 40), Blocks("D", 40));
    ClickLineWith("slist2", 3, {});
    Key("slist2", Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(SelectedRows("slist2"), RowsFrom(0, 40));
    // A selection that fills the list has no other line to change places with, so moving it up or
    // down must leave D0 first and D39 last.
    Key("slist2", Qt::Key_Up, Qt::ControlModifier);
    Key("slist2", Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Lines("slist2").front(), "D0");
    EXPECT_EQ(Lines("slist2").back(), "D39");

    const std::string out = dir.file("out");
    std::filesystem::create_directories(out);
    // Queues the folder the test's dialog answers with. It must be set before Ctrl+E, which asks
    // for the folder while the key is handled.
    entryDialog.folderChoices = {out};
    Key("slist2", Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(entryDialog.requests.size(), 1u);
    EXPECT_EQ(entryDialog.requests[0].title, kExportSeveralTitle);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Wrote 40 block files to " + QuotedName(out + kPathSeparator) + ".");
    // Built afresh to compare with the files. The bodies run from 10 to 49 bytes, so an entry
    // written under another's name would be noticed.
    const std::vector<SlotRecord> dest = Blocks("D", 40);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(ReadAll(out + "/D" + std::to_string(k) + ".blk"),
                  BlockBytes(dest[static_cast<std::size_t>(k)]))
            << k;

    Key("slist2", Qt::Key_Delete);
    EXPECT_TRUE(Lines("slist2").empty());
    // With no lines left there is no current row, which reads as -1.
    EXPECT_EQ(Selected("slist2"), -1);
}

// One question for every file that is there already, and a closing note.
struct ExistingCase
{
    const char* name;
    Answer answer;
    bool replaced; // Other.blk holds the entry afterwards
    bool written;  // the other two are written
    // An @ stands for the quoted export folder, whose path is known only once the fixture has its
    // directory. An empty note means that no closing message is shown.
    const char* note;
};

// The counts follow from three entries of which one has a file already: skipping writes 2 and
// skips 1, replacing writes 3. Cancel stops the whole export, including the two files that were
// not in the way.
const ExistingCase kExisting[] = {
    {"SkipExisting", Answer::SkipExisting, false, true,
     "Wrote 2 block files to @. Skipped 1 file that was there."},
    {"ReplaceAll", Answer::ReplaceAll, true, true, "Wrote 3 block files to @."},
    {"Cancel", Answer::Cancel, false, false, ""},
};

class ExistingFilesTest : public SeveralLinesTest,
                          public ::testing::WithParamInterface<ExistingCase>
{
};

TEST_P(ExistingFilesTest, OneQuestionForThemAllAndEachEntryAFileOfItsOwnName)
{
    const ExistingCase& c = GetParam();
    // "Same" and "same" differ only in case and would be one file on a file system that ignores
    // case. The second is therefore expected as "same (2).blk", whatever the answer to the
    // question is.
    OpenWith({MakeBlock("Same", 1, 10), MakeBlock("Other", 0, 20), MakeBlock("same", 1, 30)}, {});
    const std::string out = dir.file("out");
    std::filesystem::create_directories(out);
    // Three bytes that are no block the test builds, so it is plain afterwards whether the file
    // was kept or replaced.
    WriteAll(dir.file("out/Other.blk"), {1, 2, 3});
    messages.answers = {c.answer};
    entryDialog.folderChoices = {out};
    Key("slist1", Qt::Key_A, Qt::ControlModifier);
    Key("slist1", Qt::Key_E, Qt::ControlModifier);

    // An empty vector is what the comparisons below expect ReadAll to give for a file that was not
    // written.
    const std::vector<std::uint8_t> none;
    EXPECT_EQ(ReadAll(dir.file("out/Same.blk")),
              c.written ? BlockBytes(MakeBlock("Same", 1, 10)) : none);
    EXPECT_EQ(ReadAll(dir.file("out/same (2).blk")),
              c.written ? BlockBytes(MakeBlock("same", 1, 30)) : none);
    const std::vector<std::uint8_t> kept = {1, 2, 3};
    EXPECT_EQ(ReadAll(dir.file("out/Other.blk")),
              c.replaced ? BlockBytes(MakeBlock("Other", 0, 20)) : kept);
    ASSERT_GE(messages.shown.size(), 1u);
    // Only "Other.blk" counts as being there. The clash between "Same" and "same" is settled by
    // the numbered name and is no part of the question.
    EXPECT_EQ(messages.shown[0].text, "1 of the 3 block files are in " +
                                          QuotedName(out + kPathSeparator) +
                                          " already: \"Other.blk\". Replace them all, skip "
                                          "them, or cancel the export?");
    EXPECT_EQ(messages.shown[0].buttons, Buttons::ReplaceAllSkipCancel);
    std::string note = c.note;
    if (const auto at = note.find('@'); at != std::string::npos)
        note.replace(at, 1, QuotedName(out + kPathSeparator));
    if (note.empty())
        EXPECT_EQ(messages.shown.size(), 1u);
    else
    {
        ASSERT_EQ(messages.shown.size(), 2u) << "no question for each file";
        EXPECT_EQ(messages.shown[1].text, note);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ExistingFilesTest, ::testing::ValuesIn(kExisting), CaseName());

TEST_F(SeveralLinesTest, CancelledFolderExportsNothing)
{
    // No folder is queued for the dialog, which stands for the user cancelling it. The one request
    // shows that the export got as far as asking, and the lack of messages that it ended quietly.
    OpenWith(Blocks("S", 3), {});
    Key("slist1", Qt::Key_Down);
    Key("slist1", Qt::Key_A, Qt::ControlModifier);
    Key("slist1", Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(entryDialog.requests.size(), 1u);
    EXPECT_TRUE(messages.shown.empty());
}

// ---- dragging them --------------------------------------------------------------

TEST_F(SeveralLinesTest, DragCarriesEveryLineAndABlockFileForEach)
{
    OpenWith(Blocks("S", 4), {MakeBlock("ONE", 1, 10)});
    // The test owns the drag data here, and the three events below keep only a pointer to it, so
    // it has to outlive them.
    const std::unique_ptr<QMimeData> data(List("slist1").DragData(Rows{1, 3}));
    EXPECT_EQ(DraggedLines(*data, List("slist1")), (Rows{1, 3}));
    ASSERT_EQ(data->urls().size(), 2);
    const std::vector<SlotRecord> source = Blocks("S", 4);
    // The files come in the order of the rows: the first is for row 1, the second for row 3.
    EXPECT_EQ(ReadAll(data->urls()[0].toLocalFile().toStdString()), BlockBytes(source[1]));
    EXPECT_EQ(ReadAll(data->urls()[1].toLocalFile().toStdString()), BlockBytes(source[3]));

    QWidget* target = List("slist2").viewport();
    const QPoint at = target->rect().center();
    // Qt passes a move or a drop on to the widget that accepted the enter event, so the enter must
    // come first; a drop sent alone would not reach the list.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Lets anything the drop has queued run before the lists are checked.
    QApplication::processEvents();
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "S1", "S3"}));
    // The drag copies: the Source lines are still there and still selected.
    EXPECT_EQ(SelectedRows("slist1"), (Rows{1, 3}));
}

TEST_F(SeveralLinesTest, TwoHundredBlockFilesDroppedAreRefusedAtTheLimitAndNothingChanges)
{
    // The Destination starts with one entry. With b0 to b38 it would hold 40, so b39 is the file
    // that goes over the limit and the one the message names.
    OpenWith({}, {MakeBlock("ONE", 1, 10)});
    QList<QUrl> urls;
    for (int i = 0; i < 200; ++i)
    {
        const std::string file = dir.file("b" + std::to_string(i) + ".blk");
        WriteAll(file, BlockBytes(MakeBlock("B" + std::to_string(i), 1, 10)));
        urls.append(QUrl::fromLocalFile(QString::fromStdString(file)));
    }
    QMimeData data;
    data.setUrls(urls);
    QWidget* target = List("slist2").viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QApplication::processEvents();

    // The import is all or nothing: the 39 files before b39 would have fitted, yet none of them is
    // kept.
    EXPECT_EQ(Lines("slist2"), Texts{"ONE"});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Could not import " + Quoted(dir.file("b39.blk")) + ": " +
                                          kLimitMessage + " Nothing was imported.");
}

} // namespace
} // namespace tarnwick::test
