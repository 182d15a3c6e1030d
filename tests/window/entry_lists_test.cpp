// The entry lists as the user meets them: the destination's keys, where a
// list stands after it is filled again, and the window under a dark palette.
#include "support/table_cases.h"
#include "window/sample_images.h"
#include "window/window_fixture.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace tarnwick::test
{
namespace
{

using tarnwick::test::PrintTo;
using Texts = std::vector<std::string>;

std::vector<SlotRecord> Entries(const char* prefix, int count)
{
    std::vector<SlotRecord> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(MakeBlock(prefix + std::to_string(i), 1, 16));
    return entries;
}

// ---- keys on the destination list -----------------------------------------

struct KeyCase
{
    const char* name;
    const char* list; // where the key is pressed, its line 1 selected
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Texts dest;          // the destination's entries afterwards
    int selected;        // in the list the key was pressed in
    const char* details; // first detail line of that list
};

const KeyCase kKeyCases[] = {
    {"DeleteIsDel", "slist2", Qt::Key_Delete, Qt::NoModifier, {"ONE", "THREE"}, 1, "Title: THREE"},
    {"KeypadDeleteIsDel",
     "slist2",
     Qt::Key_Delete,
     Qt::KeypadModifier,
     {"ONE", "THREE"},
     1,
     "Title: THREE"},
    {"CtrlUpIsUp",
     "slist2",
     Qt::Key_Up,
     Qt::ControlModifier,
     {"TWO", "ONE", "THREE"},
     0,
     "Title: TWO"},
    {"CtrlDownIsDown",
     "slist2",
     Qt::Key_Down,
     Qt::ControlModifier,
     {"ONE", "THREE", "TWO"},
     2,
     "Title: TWO"},
    {"PlainDownOnlyMovesTheSelection",
     "slist2",
     Qt::Key_Down,
     Qt::NoModifier,
     {"ONE", "TWO", "THREE"},
     2,
     "Title: THREE"},
    {"ShiftDeleteDeletesNothing",
     "slist2",
     Qt::Key_Delete,
     Qt::ShiftModifier,
     {"ONE", "TWO", "THREE"},
     1,
     "Title: TWO"},
    {"BackspaceDeletesNothing",
     "slist2",
     Qt::Key_Backspace,
     Qt::NoModifier,
     {"ONE", "TWO", "THREE"},
     1,
     "Title: TWO"},
    {"DeleteOnTheSourceDeletesNothing",
     "slist1",
     Qt::Key_Delete,
     Qt::NoModifier,
     {"ONE", "TWO", "THREE"},
     1,
     "Title: S1"},
    // Ctrl with an arrow walks the current line without selecting, to pick
    // several with Ctrl+Space; no entry moves.
    {"CtrlUpOnTheSourceKeepsTheSelection",
     "slist1",
     Qt::Key_Up,
     Qt::ControlModifier,
     {"ONE", "TWO", "THREE"},
     1,
     "Title: S1"},
};

class DestinationKeyTest : public WindowTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(DestinationKeyTest, DoesWhatItsButtonDoes)
{
    const KeyCase& c = GetParam();
    WriteImage(dir.file("a.sav"), Entries("S", 3));
    WriteImage(dir.file("b.sav"),
               {MakeBlock("ONE", 1, 10), MakeBlock("TWO", 0, 20), MakeBlock("THREE", 1, 30)});
    // The images must be on disk and their paths preset before the window opens; Command1 then
    // fills slist1 and Command6 slist2.
    PresetPaths(dir.file("a.sav"), dir.file("b.sav"));
    Open();
    Click("Command1");
    Click("Command6");
    ClickLine(c.list, 1);
    QTest::keyClick(Find<QListWidget>(c.list), c.key, c.modifiers);
    EXPECT_EQ(Lines("slist2"), c.dest);
    EXPECT_EQ(Selected(c.list), c.selected);
    // Each list has its own detail pane. The string_view makes this a comparison of characters;
    // comparing the bare pointers would not be.
    const char* details = std::string_view(c.list) == "slist1" ? "List2" : "List3";
    EXPECT_EQ(Line(details, 0), c.details);
    // The count catches a pane that is added to instead of filled afresh, which checking its first
    // line would miss.
    EXPECT_EQ(Lines(details).size(), 5u);
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, DestinationKeyTest, ::testing::ValuesIn(kKeyCases), CaseName());

// ---- where a list stands after it is filled again ---------------------------

bool InView(const QListWidget& list, int row)
{
    // Pending layout and scroll events have to be delivered first, or the rectangles read below
    // could be stale. A row counts as in view when its whole rectangle fits, so one cut off at the
    // edge does not.
    QApplication::processEvents();
    return list.viewport()->rect().contains(list.visualItemRect(list.item(row)));
}

// Declared ahead because the two types need each other: a case's function takes a ScrollTest, and
// ScrollTest has ScrollCase as its parameter type.
class ScrollTest;

struct ScrollCase
{
    const char* name;
    std::function<void(ScrollTest&)> act; // on a window with two full panes loaded
    const char* list;
};

// Each starts from the list scrolled to its last line.
class ScrollTest : public WindowTest, public ::testing::WithParamInterface<ScrollCase>
{
  public:
    // Public, so that the lambdas in the table, which are not members of the fixture, can drive
    // the window.
    void Press(const char* button) { Click(button); }
    void Select(const char* list, int row) { ClickLine(list, row); }
};

const ScrollCase kScrollCases[] = {
    {"ReloadOfTheSource", [](ScrollTest& t) { t.Press("Command1"); }, "slist1"},
    {"ReloadOfTheDestination", [](ScrollTest& t) { t.Press("Command6"); }, "slist2"},
    {"CopyIntoTheDestination",
     [](ScrollTest& t)
     {
         t.Press("Command8"); // room for one
         t.Select("slist1", 39);
         t.Press("Command3");
     },
     "slist2"},
    {"DeleteOfTheLastLine", [](ScrollTest& t) { t.Press("Command8"); }, "slist2"},
    {"UpFromTheLastLine", [](ScrollTest& t) { t.Press("Command9"); }, "slist2"},
    {"DownToTheLastLine",
     [](ScrollTest& t)
     {
         t.Select("slist2", 38);
         t.Press("Command10");
     },
     "slist2"},
    {"UpToTheFirstLine",
     [](ScrollTest& t)
     {
         for (int i = 0; i < 39; ++i)
             t.Press("Command9");
     },
     "slist2"},
};

TEST_P(ScrollTest, FreshListingShowsItsFirstLineOrItsSelectedOne)
{
    const ScrollCase& c = GetParam();
    WriteImage(dir.file("a.sav"), Entries("S", 40));
    WriteImage(dir.file("b.sav"), Entries("D", 40));
    PresetPaths(dir.file("a.sav"), dir.file("b.sav"));
    Open();
    Click("Command1");
    Click("Command6");
    ClickLine(c.list, 39);
    auto* list = Find<QListWidget>(c.list);
    // Without this check a window tall enough for all 40 lines would pass every case without
    // having scrolled.
    ASSERT_FALSE(InView(*list, 0)) << "the list must be scrolled to start with";

    c.act(*this);
    const int selected = Selected(c.list);
    // An action may leave a line selected or none, and the rule differs: a selected line must be
    // visible, while without one the list must stand at its top.
    if (selected >= 0)
    {
        EXPECT_TRUE(InView(*list, selected)) << "line " << selected;
    }
    else
    {
        EXPECT_TRUE(InView(*list, 0));
        EXPECT_EQ(list->indexAt(QPoint(2, 2)).row(), 0) << "the first line at the top";
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, ScrollTest, ::testing::ValuesIn(kScrollCases), CaseName());

// ---- a dark palette ---------------------------------------------------------

TEST_F(WindowTest, EtchedLinesTakeThePalettesShades)
{
    Open();
    QPalette dark(QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    // Set after the window is open, so the lines must follow a palette that changes while it is
    // showing.
    window->setPalette(dark);
    const QImage shot = Find<QWidget>("client")->grab().toImage();
    // Compared as "#rrggbb", the precision a screen shows.
    const auto at = [&shot](QPoint p) { return shot.pixelColor(p).name().toStdString(); };
    const std::string shadow = dark.color(QPalette::Dark).name().toStdString();
    const std::string light = dark.color(QPalette::Light).name().toStdString();
    // If the palette's own shades were this grey and white, lines drawn in those fixed colours
    // would pass the probes as well.
    ASSERT_NE(shadow, "#808080");
    ASSERT_NE(light, "#ffffff");

    struct Probe
    {
        const char* what;
        QPoint dark; // the light line lies one pixel below
    };
    // Points are in the coordinates of the "client" widget. For Frame1's top the dark pixel is
    // (158, 14) and the light one (158, 15).
    const Probe probes[] = {
        {"Frame1's top", {158, 14}},
        {"Frame2's bottom", {400, 287}},
        {"the bay's top", {600, 14}},
        {"the bay's bottom", {600, 88}}, // Line3/4, Line1/2
    };
    for (const Probe& p : probes)
    {
        EXPECT_EQ(at(p.dark), shadow) << p.what;
        EXPECT_EQ(at(p.dark + QPoint(0, 1)), light) << p.what;
    }
    // This line is vertical, so its light half lies one pixel to the right instead of below, and
    // the loop's offset does not fit it.
    EXPECT_EQ(at({639, 50}), shadow) << "the bay's right side";
    EXPECT_EQ(at({640, 50}), light) << "the bay's right side";
}

} // namespace
} // namespace tarnwick::test
