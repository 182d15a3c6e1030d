/*
 * Drives the manager window through its widgets and checks what the lists, message boxes, settings
 * and files on disk show afterwards. A test typically writes images into its own folder, presets
 * the paths, opens the window and clicks controls by object name. The order matters: replies go
 * into messages.answers and browse results into dialog.choices before the click that uses them up,
 * and file bytes are read before the action they are compared against. Tests that use Qt's real
 * message box must instead arm a timer before the click, because the modal box holds that click
 * until it is answered.
 */
#include "window/window_fixture.h"

#include "display/messages.h"
#include "window/destination_edits.h"
#include "image/save_image.h"
#include "io/paths.h"
#include "support/platform.h"
#include "support/table_cases.h"
#include "version.h"
#include "window/about_config.h"
#include "window/sample_images.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <tuple>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tarnwick::test
{
namespace
{

using tarnwick::test::PrintTo;

using Texts = std::vector<std::string>;

// Tests address these entries by row, so their order matters: rows 0 and 2 can be copied with
// Command3, while row 1, the CFG block, is the one it refuses.
const std::vector<SlotRecord> kSourceEntries = {
    MakeBlock("ALPHA", 0, 300, 3600), MakeBlock("CFG", 2, 64), MakeBlock("BETA", 1, 500, 216000)};
// The sizes feed the expected statistics. Two bodies of 100 and 200 bytes plus a 48-byte header
// for each make the 396 used bytes that the typical road expects.
const std::vector<SlotRecord> kDestEntries = {MakeBlock("ONE", 1, 100), MakeBlock("TWO", 0, 200)};

// The window with kSourceEntries in the source pane.
class SourceLoadedTest : public WindowTest
{
  protected:
    // The image has to exist and its path be preset before Open, because Command1 loads at once
    // only when the source box already holds a path; with an empty box it browses instead. The
    // destination path stays empty, so copies go into a pane that has no file.
    void OpenWithSourceLoaded()
    {
        WriteImage(dir.file("a.sav"), kSourceEntries);
        PresetPaths(dir.file("a.sav"), "");
        Open();
        Click("Command1");
    }
};

std::string Expected(std::string_view text)
{
    return std::string(text);
}

// ---- modes, layout, keys -------------------------------------------------

struct ModeCase
{
    const char* name;
    const char* appTitle;
    const char* command4;
    // Expected for the exact title "Tarnwick" alone. It covers the Exit caption, the visible cInfo
    // button and the end call on leaving.
    bool standalone;
};

// WithParamInterface is added beside the fixture rather than using TestWithParam, which would
// bring in a second testing::Test base next to the one WindowTest already has.
class WindowModeTest : public WindowTest, public ::testing::WithParamInterface<ModeCase>
{
};

// With nothing edited, Command4 closes the window in both modes without a question. Standalone
// mode also makes the end call, counted once in endCalls; hosted mode must leave the count at 0,
// since the host goes on running.
TEST_P(WindowModeTest, CaptionsInfoAndCommand4FollowTheApplicationTitle)
{
    const ModeCase& c = GetParam();
    Open(QString::fromUtf8(c.appTitle));
    EXPECT_EQ(Find<QPushButton>("Command4")->text(), QString::fromUtf8(c.command4));
    EXPECT_EQ(Find<QPushButton>("cInfo")->isVisible(), c.standalone);

    Click("Command4");
    QApplication::processEvents();
    EXPECT_TRUE(messages.shown.empty()) << "nothing is asked on the way out";
    EXPECT_EQ(endCalls, c.standalone ? 1 : 0);
    EXPECT_FALSE(window->isVisible());
}

// The last two rows differ from the first in letter case alone and still expect hosted behaviour,
// so the title comparison has to stay case-sensitive.
INSTANTIATE_TEST_SUITE_P(Titles, WindowModeTest,
                         ::testing::Values(ModeCase{"OwnTitle", "Tarnwick", "Exit", true},
                                           ModeCase{"HostTitle", "Marlix Host Suite", "Close",
                                                    false},
                                           ModeCase{"LowerCase", "tarnwick", "Close", false},
                                           ModeCase{"UpperCase", "TARNWICK", "Close", false}),
                         tarnwick::test::CaseName());

// ---- unsaved edits ------------------------------------------------------------

// The ways out of the window, each with unsaved Destination edits.
struct LeavingCase
{
    const char* name;
    const char* appTitle;
    bool viaCommand4; // else the title bar's close box
    // The end call is expected only if the reply also lets the window go; a cancelled Exit counts
    // 0.
    bool endsProgram;
};

// The CloseBox row uses the standalone title and still expects no end call, which ties that call
// to Command4 and not to the window closing.
const LeavingCase kLeavings[] = {
    {"Exit", "Tarnwick", true, true},
    {"HostedClose", "Marlix Host Suite", true, false},
    {"CloseBox", "Tarnwick", false, false},
};

struct LeavingReply
{
    const char* name;
    // Used up in order, one for each question. The test checks that none is left, so a question
    // that fails to appear is noticed as well.
    std::vector<Answer> answers;
    bool changed; // another program wrote the file after the edit
    // Whether the destination file must end up equal to the image built from the pane. If not, its
    // bytes must be the ones found just before leaving.
    bool saved;
    bool leaves;
};

// In the last row Save meets a file changed since it was loaded and so raises a second question.
// Answering No there stops the save and the leaving too, so the edits stay in an open window
// instead of being dropped.
const LeavingReply kLeavingReplies[] = {
    {"Save", {Answer::Save}, false, true, true},
    {"Discard", {Answer::Discard}, false, false, true},
    {"Cancel", {Answer::Cancel}, false, false, false},
    {"SaveDeclinedAsTheFileChanged", {Answer::Save, Answer::No}, true, false, false},
};

class LeavingTest : public WindowTest,
                    public ::testing::WithParamInterface<std::tuple<LeavingCase, LeavingReply>>
{
};

// Both panes are loaded and ALPHA is copied over, so the destination holds ONE, TWO and ALPHA
// while its file still holds two entries. Any write by the leaving path therefore shows as a
// change in the file's bytes.
TEST_P(LeavingTest, WithUnsavedEditsAsksAndEachAnswerDoesWhatItSays)
{
    const auto& [way, reply] = GetParam();
    const std::string dest = dir.file("d.sav");
    WriteImage(dir.file("a.sav"), kSourceEntries);
    WriteImage(dest, kDestEntries);
    PresetPaths(dir.file("a.sav"), dest);
    Open(QString::fromUtf8(way.appTitle));
    Click("Command1");
    Click("Command6");
    ClickLine("slist1", 0);
    Click("Command3");
    ASSERT_TRUE(window->isWindowModified());
    // The outside write must fall between the load and the leaving, and must use other entries
    // than the loaded ones, or there would be no change to notice.
    if (reply.changed)
        WriteImage(dest, kSourceEntries);
    // Read after the outside write, so that for unsaved replies the comparison is with the file as
    // it lay when leaving began, including the other program's content.
    const std::vector<std::uint8_t> before = ReadAll(dest);
    messages.answers = {reply.answers.begin(), reply.answers.end()};

    if (way.viaCommand4)
        Click("Command4");
    else
        window->close();
    // Lets work that the click or the close has queued run before the results are checked.
    QApplication::processEvents();

    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0].text, UnsavedEditsQuestion(dest));
    EXPECT_EQ(messages.shown[0].buttons, Buttons::SaveDiscardCancel);
    EXPECT_TRUE(messages.answers.empty()) << "as many questions as answers";
    if (reply.saved)
        EXPECT_EQ(ReadAll(dest), BuildImage(window->table().pane(Pane::Destination)));
    else
        EXPECT_EQ(ReadAll(dest), before);
    EXPECT_EQ(window->isVisible(), !reply.leaves);
    EXPECT_EQ(endCalls, reply.leaves && way.endsProgram ? 1 : 0);
    // Discard closes the window but does not clear the mark, so the flag follows saving and not
    // leaving.
    EXPECT_EQ(window->isWindowModified(), !reply.saved);
}

// Combine pairs the 3 ways out with the 4 replies, which gives 12 tests. The names join both
// parts, as in "HostedClose_Cancel".
INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingTest,
    ::testing::Combine(::testing::ValuesIn(kLeavings), ::testing::ValuesIn(kLeavingReplies)),
    [](const auto& row)
    { return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name; });

// Follows the modified flag through one session: a copy sets it, a load clears it, a delete sets
// it, a save clears it, and a move that changes nothing leaves it clear. The final Command4 then
// has no reason to ask.
TEST_F(SourceLoadedTest, TitleMarksUnsavedEditsUntilTheyAreSavedOrReplaced)
{
    const std::string dest = dir.file("d.sav");
    WriteImage(dest, kDestEntries);
    OpenWithSourceLoaded();
    const QString caption = window->windowTitle();
    // A lambda rather than a stored bool, so that the flag is read anew at each check.
    const auto marked = [this] { return window->isWindowModified(); };
    ClickLine("slist1", 0);
    Click("Command3");
    EXPECT_TRUE(marked()) << "a copy into an empty Destination";
    EXPECT_EQ(window->windowTitle(), caption) << "the caption itself stays";

    // Command5 only puts the chosen path into the box. The load that replaces the unsaved copy
    // comes with Command6, which is why the Discard answer is queued between the two clicks.
    dialog.choices = {dest};
    Click("Command5");
    messages.answers = {Answer::Discard};
    Click("Command6");
    EXPECT_FALSE(marked()) << "loaded";
    ClickLine("slist2", 0);
    Click("Command8");
    EXPECT_TRUE(marked()) << "deleted";
    // Answers the overwrite question, since the destination file already exists.
    messages.answers = {Answer::Yes};
    Click("Command7");
    EXPECT_FALSE(marked()) << "saved";
    // After the delete a single line is left, so row 0 is both first and last and Command9 has
    // nowhere to move it.
    ClickLine("slist2", 0);
    Click("Command9");
    EXPECT_FALSE(marked()) << "the top line cannot move up";
    // Earlier clicks have left questions in the list; clearing it makes the emptiness check speak
    // for Command4 alone.
    messages.shown.clear();
    Click("Command4");
    EXPECT_TRUE(messages.shown.empty()) << "nothing to lose, nothing asked";
    EXPECT_EQ(endCalls, 1);
}

TEST_F(WindowTest, FirstStartShowsAnEmptyWindowWithFocusInTheSourceBox)
{
    Open();
    // The "[*]" is Qt's placeholder for the modified mark. windowTitle returns it unexpanded, so
    // it belongs in the expected text and must stay in the title for setWindowModified to work.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Save State/SRAM Manager for Marlix 8.[*]"));
    EXPECT_FALSE(window->isWindowModified()) << "no unsaved mark";
    EXPECT_EQ(BoxText("tSource"), "");
    EXPECT_EQ(BoxText("tDest"), "");
    for (const char* list : {"slist1", "slist2", "List2", "List3"})
        EXPECT_TRUE(Lines(list).empty()) << list;
    EXPECT_EQ(Stats(), QString());
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>("tSource"));
    EXPECT_FALSE(std::filesystem::exists(SettingsFile())) << "opening writes nothing";
}

TEST_F(WindowTest, WindowIsFixedWithCloseBoxOnlyAndCentred)
{
    Open();
    // The client area keeps its size; the menu bar lies above it.
    EXPECT_EQ(Find<QWidget>("client")->geometry(), QRect(0, kMenuBarHeight, 648, 297));
    EXPECT_EQ(Find<QWidget>("menuBar")->geometry(), QRect(0, 0, 648, kMenuBarHeight));
    EXPECT_EQ(window->size(), QSize(648, 297 + kMenuBarHeight));
    // Equal minimum and maximum sizes are what stop the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(window->windowIcon().isNull());
    // Centred to within the window frame's margins.
    const QPoint offset =
        window->geometry().center() - window->screen()->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 8);
}

struct ControlCase
{
    const char* name;
    const char* caption;
    // Relative to the parent widget, as QWidget::geometry is. That is why Command1 and Command6
    // can have the same rectangle: they sit in different frames.
    QRect pixels; // twips / 15, inside the control's frame
    const char* accessibleName;
};

// Captions and places of the controls, in device-independent pixels.
const ControlCase kControls[] = {
    {"Command1", "Load", {8, 40, 49, 17}, "Load source"},
    {"Command2", "...", {64, 40, 17, 17}, "Browse source"},
    {"Command3", ">>", {184, 40, 49, 17}, "Copy to destination"},
    {"Command6", "Load", {8, 40, 49, 17}, "Load destination"},
    {"Command7", "Save", {64, 40, 49, 17}, "Save destination"},
    {"Command5", "...", {120, 40, 17, 17}, "Browse destination"},
    {"Command8", "Del", {8, 184, 41, 17}, "Delete"},
    {"Command9", "up", {152, 184, 41, 17}, "Move up"},
    {"Command10", "down", {192, 184, 41, 17}, "Move down"},
    {"Command4", "Exit", {504, 96, 81, 25}, "Exit"},
    {"cInfo", "Info", {504, 128, 81, 25}, "Info"},
};

// Opens in standalone mode, as the Exit caption and the cInfo row in the table require; a hosted
// title would change Command4's caption.
TEST_F(WindowTest, ButtonsHaveTheirCaptionsPlacesAndNamesAndNoneIsDefault)
{
    Open();
    for (const ControlCase& c : kControls)
    {
        auto* button = Find<QPushButton>(c.name);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(button->geometry(), c.pixels) << c.name;
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(c.accessibleName)) << c.name;
        // A default or auto-default button could be pressed by Enter typed in a path box, and
        // RefusedKeyTest relies on Enter pressing nothing.
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << c.name;
    }
}

TEST_F(WindowTest, FramesListsAndLabelsHaveTheirPlacesAndNames)
{
    Open();
    EXPECT_EQ(Find<QGroupBox>("Frame1")->title(), QStringLiteral("Source"));
    EXPECT_EQ(Find<QGroupBox>("Frame2")->title(), QStringLiteral("Destination"));
    EXPECT_EQ(Find<QGroupBox>("Frame2")->geometry(), QRect(256, 8, 241, 281));
    EXPECT_EQ(Find<QListWidget>("slist1")->geometry(), QRect(8, 64, 225, 134));
    EXPECT_EQ(Find<QListWidget>("slist2")->geometry(), QRect(8, 64, 225, 121));
    EXPECT_EQ(Find<QLineEdit>("tDest")->geometry(), QRect(8, 16, 225, 19));
    // Picture1 begins at x = 233, where the lists end (8 + 225), and is 9 pixels wide. It takes no
    // focus, so it is not a stop on the Tab walk.
    EXPECT_EQ(Find<QWidget>("Picture1")->geometry(), QRect(233, 8, 9, 72));
    EXPECT_EQ(Find<QWidget>("Picture1")->focusPolicy(), Qt::NoFocus);

    const std::pair<const char*, const char*> names[] = {
        {"tSource", "Source file"},        {"tDest", "Destination file"},
        {"slist1", "Source entries"},      {"List2", "Source entry details"},
        {"slist2", "Destination entries"}, {"List3", "Destination entry details"}};
    for (const auto& [name, accessible] : names)
        EXPECT_EQ(Find<QWidget>(name)->accessibleName(), QString::fromUtf8(accessible)) << name;

    auto* label1 = Find<QLabel>("Label1");
    EXPECT_EQ(label1->text(), QStringLiteral("Dest. File Stats"));
    EXPECT_TRUE(label1->font().bold());
    auto* stats = Find<QLabel>("ldeststats");
    EXPECT_EQ(stats->accessibleDescription(), QStringLiteral("Destination statistics"));
    EXPECT_TRUE(stats->accessibleName().isEmpty()) << "the statistics are read as they are";
    // ldeststats lies above Label1
    const QWidget* client = Find<QWidget>("client");
    // Qt paints siblings in child order, so the higher index puts ldeststats on top where the two
    // labels overlap. Creating or re-parenting them in another order would break this.
    EXPECT_GT(client->children().indexOf(stats), client->children().indexOf(label1));
}

// Lines taller than the layout allows for, as Windows' own font has: the
// details lists still show all five, growing into their entry lists, and
// the frames and the client area keep their places.
TEST_F(WindowTest, DetailsListsShowFiveTallerLinesInTheirFrames)
{
    // The style sheet belongs to the application, not to the window. The destructor takes it off
    // again even when an assertion returns early, so later tests keep their normal line height.
    struct StyleSheet
    {
        StyleSheet() { qApp->setStyleSheet(QStringLiteral("QListView::item { padding: 2px 0; }")); }
        ~StyleSheet() { qApp->setStyleSheet({}); }
    } taller;
    // Opened after the style sheet is set, because the layout has to work with the taller lines
    // from the start.
    Open();
    EXPECT_EQ(Find<QWidget>("client")->geometry(), QRect(0, kMenuBarHeight, 648, 297));
    EXPECT_EQ(Find<QGroupBox>("Frame2")->geometry(), QRect(256, 8, 241, 281));
    const QStringList five = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4"), QStringLiteral("5")};
    // The third name is the widget directly above the details list: the entry list itself in the
    // source frame, but the button row in the destination frame, since Command8 lies between
    // slist2 and List3.
    for (const auto& [details, entries, above] :
         {std::tuple{"List2", "slist1", "slist1"}, std::tuple{"List3", "slist2", "Command8"}})
    {
        auto* list = Find<QListWidget>(details);
        list->addItems(five);
        // A scroll bar maximum of 0 means there is nothing to scroll, so the five lines fit
        // completely.
        EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << details << " shows all five lines";
        EXPECT_GT(list->height(), 1035 / 15) << details << ": the lines are no taller";
        // The lower edge stays put and the list grows upwards. In pixels the unchanged edge is 208
        // + 69 - 1 = 276, where 69 is also the normal height that the check above must find
        // exceeded.
        EXPECT_EQ(list->geometry().bottom(), 3120 / 15 + 1035 / 15 - 1) << details;
        EXPECT_LE(Find<QWidget>(above)->geometry().bottom(), list->y()) << details;
        // The entry list gives up height to the details list but must still have room for more
        // than five lines.
        EXPECT_GT(Find<QWidget>(entries)->height(), 5 * list->sizeHintForRow(0)) << entries;
    }
    // Equality is allowed because the normal layout already has it: slist2 ends at pixel 64 + 121
    // - 1 = 184, and Command8 starts at 184.
    EXPECT_LE(Find<QWidget>("slist2")->geometry().bottom(), Find<QWidget>("Command8")->y());
}

// The name of the focused widget is noted before each Tab. The order lists tSource at both ends,
// so the last entry proves that the walk wraps round, and a missing or extra stop shifts the names
// that follow.
TEST_F(WindowTest, TabWalksTheControlsInOrderAndReturnsToTheSourceBox)
{
    struct Walk
    {
        QString title;
        std::vector<std::string> order;
    };
    const std::vector<std::string> hosted = {
        "tSource",   "Command1", "Command2", "Command3", "List2",    "List3",
        "Command5",  "Command6", "tDest",    "Command7", "Command8", "Command9",
        "Command10", "slist1",   "slist2",   "Command4", "tSource"};
    std::vector<std::string> standalone = hosted;
    // Inserted before the closing tSource, which makes cInfo the last stop after Command4. The
    // standalone walk thus has 18 entries against the hosted 17.
    standalone.insert(standalone.end() - 1, "cInfo");

    for (const Walk& walk :
         {Walk{QStringLiteral("Tarnwick"), standalone}, Walk{QStringLiteral("Host"), hosted}})
    {
        Open(walk.title);
        std::vector<std::string> seen;
        for (std::size_t i = 0; i < walk.order.size(); ++i)
        {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            seen.push_back(focus->objectName().toStdString());
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        EXPECT_EQ(seen, walk.order) << walk.title.toStdString();
    }
}

struct KeyCase
{
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Covers keys that would insert text, remove it, paste, cut, undo or press a button. Delete is
// left out on purpose: the path boxes let it through, as a later test shows.
const KeyCase kRefusedKeys[] = {
    {"Letter", Qt::Key_A, Qt::NoModifier},      {"CapitalLetter", Qt::Key_Q, Qt::ShiftModifier},
    {"Digit", Qt::Key_7, Qt::NoModifier},       {"Blank", Qt::Key_Space, Qt::NoModifier},
    {"Slash", Qt::Key_Slash, Qt::NoModifier},   {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
    {"Return", Qt::Key_Return, Qt::NoModifier}, {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
    {"CtrlH", Qt::Key_H, Qt::ControlModifier},  {"CtrlV", Qt::Key_V, Qt::ControlModifier},
    {"CtrlX", Qt::Key_X, Qt::ControlModifier},  {"CtrlZ", Qt::Key_Z, Qt::ControlModifier},
};

class RefusedKeyTest : public WindowTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(RefusedKeyTest, PathBoxesKeepTheirText)
{
    PresetPaths("/saves/source.sav", "/saves/dest.sav");
    Open();
    for (const char* name : {"tSource", "tDest"})
    {
        auto* box = Find<QLineEdit>(name);
        box->setFocus();
        const QString before = box->text();
        // The start, the middle and the end of the text: Backspace has nothing to remove at 0, so
        // the other two positions are the ones that prove it is refused.
        for (int cursor : {0, 5, static_cast<int>(before.size())})
        {
            box->setCursorPosition(cursor);
            QTest::keyClick(box, GetParam().key, GetParam().modifiers);
            EXPECT_EQ(box->text(), before) << name << " cursor " << cursor;
        }
        // Typing a selection away is refused the same way.
        box->selectAll();
        QTest::keyClick(box, GetParam().key, GetParam().modifiers);
        EXPECT_EQ(box->text(), before) << name << " with a selection";
    }
    EXPECT_TRUE(messages.shown.empty()) << "Enter presses no button";
    EXPECT_TRUE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, RefusedKeyTest, ::testing::ValuesIn(kRefusedKeys),
                         tarnwick::test::CaseName());

TEST_F(WindowTest, PathBoxesStayEditableByTheToolkitAndEscapeClosesNothing)
{
    PresetPaths("/saves/source.sav", "");
    Open();
    auto* box = Find<QLineEdit>("tSource");
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->isReadOnly());
    box->setFocus();
    // Seven characters cover "/saves/", so deleting the selection leaves "source.sav".
    box->setSelection(0, 7);
    EXPECT_EQ(box->selectedText(), QStringLiteral("/saves/"));
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), QStringLiteral("source.sav")) << "Delete delivers no character";

    QTest::keyClick(box, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(endCalls, 0);
}

// ---- the typical road ----------------------------------------------------

TEST_F(WindowTest, TypicalRoadFromLoadToSave)
{
    // One session from empty boxes to a saved file. Each step depends on the lists and the
    // selection the previous one left, so a step put in between shifts the rows used further down.
    const std::string src = dir.file("source.sav");
    const std::string dest = dir.file("dest.sav");
    WriteImage(src, kSourceEntries);
    WriteImage(dest, kDestEntries);
    const std::vector<std::uint8_t> destBefore = ReadAll(dest);
    Open();

    // First Load with empty boxes browses; the second one loads.
    dialog.choices = {src, dest};
    Click("Command1");
    EXPECT_EQ(BoxText("tSource"), src);
    EXPECT_TRUE(Lines("slist1").empty()) << "browsing never loads";
    Click("Command1");
    EXPECT_EQ(Lines("slist1"), (Texts{"ALPHA", "CFG", "BETA"}));
    Click("Command6");
    Click("Command6");
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO"}));
    // Used space counts headers as well: 100 + 200 + 2 * 48 = 396. Two of the 40 slots are taken,
    // which leaves 38.
    EXPECT_EQ(Stats(), QStringLiteral("Free Space=56944bytes\nUsed Space=396 (14%)\n"
                                      "Free Slots=38/40"));
    EXPECT_EQ(Setting("sram8", "src"), src);
    // The remembered folder is stored with its trailing separator.
    EXPECT_EQ(Setting("initdirs", "sram8.2"), TextOf(dir.path()) + kPathSeparator);

    ClickLine("slist1", 2);
    const Texts betaDetails = Lines("List2");
    ASSERT_EQ(betaDetails.size(), 5u);
    EXPECT_EQ(betaDetails[0], "Title: BETA");
    // Clicking the same line again raises another Click. The handler has to clear List2 before it
    // fills it, or ten lines would stand there.
    ClickLine("slist1", 2);
    EXPECT_EQ(Lines("List2"), betaDetails) << "a second click shows the lines once";

    Click("Command3");
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "BETA"}));
    // Copying appends at the end and leaves no destination line selected, so the next move or
    // delete needs a fresh click.
    EXPECT_EQ(Selected("slist2"), -1);

    ClickLine("slist2", 0);
    EXPECT_EQ(Line("List3", 0), "Title: ONE");
    Click("Command10"); // down
    EXPECT_EQ(Lines("slist2"), (Texts{"TWO", "ONE", "BETA"}));
    // The selection follows the moved entry, so repeated clicks on Command10 or Command9 keep
    // moving the same one.
    EXPECT_EQ(Selected("slist2"), 1);
    EXPECT_EQ(Line("List3", 0), "Title: ONE");
    EXPECT_EQ(Lines("List3").size(), 5u) << "the Click ran once";
    Click("Command9"); // up
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "BETA"}));
    EXPECT_EQ(Selected("slist2"), 0);

    ClickLine("slist2", 1);
    Click("Command8"); // Del
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "BETA"}));
    // After a delete the selection keeps its row number: row 1 was TWO and is now BETA, whose
    // details replace the old ones.
    EXPECT_EQ(Selected("slist2"), 1);
    EXPECT_EQ(Line("List3", 0), "Title: BETA");
    // Taken before both save attempts, to show at the end that saving did not alter the
    // statistics.
    const QString stats = Stats();

    messages.answers = {Answer::No};
    Click("Command7");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "File \"" + dest + "\" already exists, do you wish to overwrite?");
    EXPECT_EQ(messages.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(ReadAll(dest), destBefore) << "No writes nothing";

    messages.answers = {Answer::Yes};
    Click("Command7");
    EXPECT_EQ(messages.shown.size(), 2u) << "a successful save says nothing";
    EXPECT_EQ(ReadAll(dest), BuildImage(PaneOf({kDestEntries[0], kSourceEntries[2]})));
    // One backup after two clicks on Command7 also shows that the refused first attempt made none.
    ASSERT_EQ(BackupNames().size(), 1u) << "the replaced image is kept";
    EXPECT_EQ(ReadAll(Backups() + BackupNames()[0]), destBefore);
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "BETA"})) << "Save leaves the lists as they were";
    EXPECT_EQ(Selected("slist2"), 1);
    EXPECT_EQ(Stats(), stats);
}

TEST_F(SourceLoadedTest, KeyboardChangeOfTheLineShowsItsDetails)
{
    OpenWithSourceLoaded();
    ClickLine("slist1", 0);
    QTest::keyClick(Find<QListWidget>("slist1"), Qt::Key_Down);
    EXPECT_EQ(Selected("slist1"), 1);
    EXPECT_EQ(Line("List2", 0), "Title: CFG");
    EXPECT_EQ(Lines("List2").size(), 5u);
}

// What the user does to slist1, starting from line `start` selected (-1: none),
// and how many Clicks that must raise. Each Click clears List2 twice (the
// handler, then the detail lines' own refill), so two resets of its model
// are one Click.
struct ClickCase
{
    const char* name;
    // The click that selects this line happens before counting starts, so it is not part of the
    // expected number.
    int start;
    void (*act)(QListWidget& list);
    int clicks;
    // Also tells a key that moves the current line from one that leaves the selection alone.
    int selectedAfter;
};

// The result is in viewport coordinates, so the mouse events must be sent to list.viewport() and
// not to the list itself. The row has to exist, as item() returns null otherwise.
QPoint LineCenter(QListWidget& list, int row)
{
    return list.visualItemRect(list.item(row)).center();
}

// The lambdas capture nothing, which lets them convert to the plain function pointer in ClickCase.
// The rows separate three things: a click on the line already selected still counts, a change by
// keyboard counts, and input that hits no line or uses the right button does not.
const ClickCase kClickCases[] = {
    {"ClickOnALine", -1,
     [](QListWidget& l) { QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, LineCenter(l, 1)); },
     1, 1},
    {"ClickOnTheSelectedLine", 1,
     [](QListWidget& l) { QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, LineCenter(l, 1)); },
     1, 1},
    {"CtrlClickOnTheSelectedLineKeepsIt", 1,
     [](QListWidget& l)
     { QTest::mouseClick(l.viewport(), Qt::LeftButton, Qt::ControlModifier, LineCenter(l, 1)); },
     1, 1},
    {"ClickBelowTheLines", 1,
     [](QListWidget& l) {
         // Three pixels above the lower edge is blank space, as slist1 holds only three short
         // lines.
         QTest::mouseClick(l.viewport(), Qt::LeftButton, {},
                           QPoint(10, l.viewport()->height() - 3));
     },
     0, 1},
    {"RightClickOnALine", 0,
     [](QListWidget& l) { QTest::mouseClick(l.viewport(), Qt::RightButton, {}, LineCenter(l, 2)); },
     0, 0},
    {"DownKey", 0, [](QListWidget& l) { QTest::keyClick(&l, Qt::Key_Down); }, 1, 1},
    {"DownKeyWithNothingSelectedTakesTheFirstLine", -1,
     [](QListWidget& l) { QTest::keyClick(&l, Qt::Key_Down); }, 1, 0},
    {"CtrlSpaceKeepsTheSelection", 1,
     [](QListWidget& l) { QTest::keyClick(&l, Qt::Key_Space, Qt::ControlModifier); }, 0, 1},
};

class ClickCountTest : public SourceLoadedTest, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(ClickCountTest, RaisesClickOncePerUserActionOnALine)
{
    const ClickCase& c = GetParam();
    OpenWithSourceLoaded();
    auto* list = Find<QListWidget>("slist1");
    list->setFocus();
    if (c.start >= 0)
        ClickLine("slist1", c.start);
    // Created after the starting line is selected, so that only the resets caused by the action
    // are counted. QListWidget::clear resets the model even when the list is empty, so a first
    // Click counts like later ones.
    QSignalSpy clicks(Find<QListWidget>("List2")->model(), &QAbstractItemModel::modelReset);
    c.act(*list);
    // One Click gives 2 resets and none gives 0. A handler wired to two signals for the same
    // action would show up as 4.
    EXPECT_EQ(clicks.count(), 2 * c.clicks);
    EXPECT_EQ(Selected("slist1"), c.selectedAfter);
    if (c.selectedAfter >= 0)
    {
        EXPECT_EQ(Lines("List2").size(), 5u);
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, ClickCountTest, ::testing::ValuesIn(kClickCases), CaseName());

TEST_F(SourceLoadedTest, SettingListIndexRaisesClickOnce)
{
    OpenWithSourceLoaded();
    WriteImage(dir.file("b.sav"), kSourceEntries);
    ClickLine("slist1", 0);
    // Two copies of the same source line are accepted as separate entries. They give Command10 a
    // line to move past and leave one for Command8 to select after the delete.
    Click("Command3");
    Click("Command3");
    ClickLine("slist2", 0);
    QSignalSpy clicks(Find<QListWidget>("List3")->model(), &QAbstractItemModel::modelReset);
    Click("Command10"); // down: sets ListIndex once, one Click clears List3 twice
    EXPECT_EQ(clicks.count(), 2);
    clicks.clear();
    Click("Command8"); // Del clears List3 itself, then sets ListIndex
    // One reset comes from the delete's own clearing and two from the single Click that follows.
    EXPECT_EQ(clicks.count(), 3);
}

TEST_F(SourceLoadedTest, EditRefusalsShowTheirExactTexts)
{
    OpenWithSourceLoaded();
    // Row 1 is the CFG block. The refusal must come before anything is added, so the destination
    // stays empty.
    ClickLine("slist1", 1);
    Click("Command3");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, Expected("Don't port over the CFG."));
    EXPECT_EQ(messages.shown[0].buttons, Buttons::Ok);
    EXPECT_TRUE(Lines("slist2").empty());

    ClickLine("slist1", 0);
    // Fills the destination to its limit with copies of ALPHA. The 40th must still be accepted and
    // only the next click refused.
    for (int i = 0; i < 40; ++i)
        Click("Command3");
    EXPECT_EQ(Lines("slist2").size(), 40u);
    Click("Command3");
    // The CFG refusal is still first in the list, so the newest message is the one to look at.
    EXPECT_EQ(messages.shown.back().text,
              Expected("You've gone over the limit of 40 usable slots! Delete some before "
                       "adding more."));
}

TEST_F(WindowTest, InfoShowsFiveLinesWithTheBuildsAuthorAndAddressesThenTheVersion)
{
    Open();
    Click("cInfo");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].buttons, Buttons::Ok);
    const std::string five = std::string("Marlix SRAM Manager by ") + TARNWICK_AUTHOR + "\r\n\r\n" +
                             TARNWICK_PROGRAMS_URL + " for more of my Marlix programs.\r\n" +
                             TARNWICK_WORK_URL + " for the rest of my work.\r\n" +
                             TARNWICK_MARLIX_URL + " for the Marlix home page\r\n\r\n";
    const std::string& text = messages.shown[0].text;
    EXPECT_EQ(text.substr(0, five.size()), five);
    // Only the start of the last part is fixed; the wording of the Qt notice after the comma is
    // left open.
    EXPECT_TRUE(text.substr(five.size())
                    .starts_with(std::string("Tarnwick ") + kVersion + ". It uses Qt " +
                                 QT_VERSION_STR + ","))
        << text;
}

// ---- Qt's own message box --------------------------------------------------

struct SeenBox
{
    QString text;
    QString title;
    QStringList buttons;
    // Starts as an icon the tests do not expect, so a box that was never read cannot pass the
    // NoIcon check.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString preset;        // the default button's caption
    // Starts true and is combined with each button's caption, so a single button without an
    // ampersand turns it false for good.
    bool mnemonics = true; // every button has one
};

// Reads the modal box once it is up, then presses the button with the
// caption, or Enter when press is empty.
void AnswerNextBox(SeenBox& seen, const QString& press)
{
    // Has to be called before the click that opens the box: the click does not return while the
    // box is up, and the timer fires inside the box's own event loop. The record is captured by
    // reference and must outlive that loop.
    QTimer::singleShot(0, qApp,
                       [&seen, press]
                       {
                           auto* box =
                               qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                           // The timer may fire before the box is active. It then arms itself
                           // again, and this repeats until a box appears.
                           if (box == nullptr)
                           {
                               AnswerNextBox(seen, press);
                               return;
                           }
                           seen.text = box->text();
                           seen.title = box->windowTitle();
                           seen.icon = box->icon();
                           // Captions carry an ampersand for the mnemonic, so it is removed before
                           // they are stored or compared.
                           if (box->defaultButton() != nullptr)
                               seen.preset = box->defaultButton()->text().remove(QLatin1Char('&'));
                           QAbstractButton* target = nullptr;
                           for (QAbstractButton* b : box->buttons())
                           {
                               seen.buttons << QString(b->text()).remove(QLatin1Char('&'));
                               seen.mnemonics =
                                   seen.mnemonics && b->text().contains(QLatin1Char('&'));
                               if (b->text().remove(QLatin1Char('&')) == press)
                                   target = b;
                           }
                           // Enter goes to the box itself and so takes whatever button is its
                           // default. If a caption was asked for but no button has it, the box is
                           // closed with done(0), since a box left open would hold the test
                           // forever.
                           if (press.isEmpty())
                               QTest::keyClick(box, Qt::Key_Return);
                           else if (target != nullptr)
                               target->click();
                           else
                               box->done(0);
                       });
}

TEST_F(WindowTest, RealMessageBoxCarriesTheTitleTheTextAndOnlyOk)
{
    OpenWithRealMessageBox();
    SeenBox seen;
    AnswerNextBox(seen, QStringLiteral("OK"));
    Click("cInfo");
    EXPECT_EQ(seen.title, QStringLiteral("Tarnwick"));
    // Five lines, an empty one, and the version with Qt's notice.
    EXPECT_EQ(seen.text.split(QLatin1Char('\n')).size(), 7);
    EXPECT_TRUE(seen.text.startsWith(QStringLiteral("Marlix SRAM Manager by ")));
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(seen.mnemonics);
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
}

TEST_F(WindowTest, RealMessageBoxAsksYesOrNoBeforeReplacing)
{
    const std::string dest = dir.file("dest.sav");
    WriteImage(dest, kDestEntries);
    const std::vector<std::uint8_t> before = ReadAll(dest);
    // The path is preset but nothing is loaded, so the pane is empty while the file holds two
    // entries. The question therefore names both counts instead of using the plain overwrite text.
    PresetPaths("", dest);
    OpenWithRealMessageBox();
    SeenBox seen;
    AnswerNextBox(seen, QStringLiteral("No"));
    Click("Command7");
    EXPECT_EQ(seen.text, QString::fromStdString("\"" + dest +
                                                "\" holds 2 entries. Replace them with no "
                                                "entries?"))
        << "never loaded, so the file is not the one shown";
    EXPECT_EQ(seen.title, QStringLiteral("Tarnwick"));
    // The order of the buttons depends on the platform's style, so they are sorted before
    // comparing.
    seen.buttons.sort();
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
    EXPECT_TRUE(seen.mnemonics);
    // With No as the default, an Enter pressed in haste leaves the file alone.
    EXPECT_EQ(seen.preset, QStringLiteral("No"));
    EXPECT_EQ(ReadAll(dest), before);
}

TEST_F(WindowTest, RealMessageBoxOffersSaveDiscardOrCancelAndEnterCancels)
{
    WriteImage(dir.file("a.sav"), kSourceEntries);
    PresetPaths(dir.file("a.sav"), "");
    OpenWithRealMessageBox();
    Click("Command1");
    ClickLine("slist1", 0);
    Click("Command3");
    SeenBox seen;
    // An empty caption means Enter, which must land on Cancel and keep both the window and the
    // copy.
    AnswerNextBox(seen, QString());
    Click("Command4");
    // No destination path was preset or chosen, so the question is built for an empty path.
    EXPECT_EQ(seen.text, QString::fromStdString(UnsavedEditsQuestion("")));
    // Qt words the discard button differently on some platforms. The test therefore counts three
    // buttons and names only the other two.
    EXPECT_EQ(seen.buttons.size(), 3);
    EXPECT_TRUE(seen.mnemonics);
    EXPECT_TRUE(seen.buttons.contains(QStringLiteral("Save")));
    EXPECT_TRUE(seen.buttons.contains(QStringLiteral("Cancel")));
    EXPECT_EQ(seen.preset, QStringLiteral("Cancel"));
    EXPECT_EQ(endCalls, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Lines("slist2").size(), 1u) << "the copy is still there";
}

// Presses Enter on every message box that opens while it lives, as a user
// who hurries through them does; keeps the text of each.
class EnterOnEveryBox
{
  public:
    EnterOnEveryBox()
    {
        // The lambda uses this object, and the timer is a member of it, so no tick can come after
        // the object is gone.
        QObject::connect(&timer_, &QTimer::timeout, qApp,
                         [this]
                         {
                             auto* box =
                                 qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                             if (box == nullptr || !box->isVisible())
                                 return;
                             // Stored before the key press, because Enter closes the box.
                             texts.push_back(box->text().toStdString());
                             QTest::keyClick(box, Qt::Key_Return);
                         });
        // Keeps polling every 5 ms, so several boxes in a row are answered within a single click.
        // AnswerNextBox handles just one.
        timer_.start(5);
    }
    std::vector<std::string> texts;

  private:
    QTimer timer_;
};

// What a Save meets in the file it would replace. Enter answers every box:
// only the plain overwrite question, whose file is kept as a backup, goes on.
struct EnterCase
{
    const char* name;
    // When null, no file exists at the start and the test skips both the load and the edit.
    std::function<void(const std::string& dest, const std::string& backups)> before; // Load ran
    std::function<void(const std::string& dest)> after; // between Load and Save
    // True for the plain overwrite alone; the other rows expect the file's bytes to stay and no
    // backup to appear.
    bool written;
};

// Apart from the first row, these are files whose replacement would lose something: another
// program's newer image, a text that is no image, blocks that were not loaded, and a file for
// which no backup can be made.
const EnterCase kEnterCases[] = {
    {"PlainOverwrite",
     [](const std::string& d, const std::string&) { WriteImage(d, kDestEntries); }, nullptr, true},
    {"ChangedOnDisk", [](const std::string& d, const std::string&) { WriteImage(d, kDestEntries); },
     [](const std::string& d) { WriteImage(d, {MakeBlock("PROGRESS", 0, 20)}); }, false},
    {"NotASaveImage", nullptr, [](const std::string& d) { WriteText(d, "notes\n"); }, false},
    {"BlocksNotLoaded",
     [](const std::string& d, const std::string&) { WriteAll(d, StubWithABlockBehind()); }, nullptr,
     false},
    {"NoBackupPossible",
     [](const std::string& d, const std::string& backups)
     {
         WriteImage(d, kDestEntries);
         // Backups() ends with a separator, which substr cuts off to get the folder's own name.
         // The parent is created first, then an ordinary file takes that name, so the backup
         // folder cannot be made.
         std::filesystem::create_directories(FolderOf(backups.substr(0, backups.size() - 1)));
         WriteText(backups.substr(0, backups.size() - 1), "in the way");
     },
     nullptr, false},
};

class EnterTest : public WindowTest, public ::testing::WithParamInterface<EnterCase>
{
};

TEST_P(EnterTest, OnEveryQuestionOfASaveLosesNothing)
{
    const EnterCase& c = GetParam();
    const std::string dest = dir.file("dest.sav");
    if (c.before)
        c.before(dest, Backups());
    PresetPaths("", dest);
    OpenWithRealMessageBox();
    EnterOnEveryBox enter;
    // The same condition as for preparing the file: without a file there is nothing to load or
    // delete.
    if (c.before)
    {
        Click("Command6");
        // An edit, so that any write would show.
        ClickLine("slist2", 0);
        Click("Command8");
    }
    if (c.after)
        c.after(dest);
    // Read after the outside change, so this is what the save finds, and what the backup must hold
    // if the file is replaced.
    const std::vector<std::uint8_t> there = ReadAll(dest);
    Click("Command7");
    QApplication::processEvents();
    ASSERT_FALSE(enter.texts.empty());
    if (c.written)
    {
        // Enter agreed to this question, so it has to be the last one. The delete made before
        // makes the new bytes differ from the old.
        EXPECT_EQ(enter.texts.back(), OverwriteQuestion(dest));
        EXPECT_NE(ReadAll(dest), there);
        ASSERT_EQ(BackupNames().size(), 1u);
        EXPECT_EQ(ReadAll(Backups() + BackupNames()[0]), there);
    }
    else
    {
        EXPECT_EQ(ReadAll(dest), there) << enter.texts.back();
        EXPECT_TRUE(BackupNames().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Window, EnterTest, ::testing::ValuesIn(kEnterCases), CaseName());

// ---- failures: a message, and nothing lost ---------------------------------

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Holds the pane's lists, details and statistics to compare after a failure.
struct PaneView
{
    std::vector<std::string> entries, details;
    // Both selections in one number, source row * 100 + destination row: rows 2 and 1 give 201.
    // With at most 40 lines a list, and -1 for no selection, two different pairs cannot give the
    // same number.
    int selected;
    QString stats;
    bool operator==(const PaneView&) const = default;
};

class LoadFailureTest : public WindowTest
{
  protected:
    // Loads a good image into both panes, selects a line in each, then points
    // the source at path through its browse.
    void LoadThenBrowseSource(const std::string& path)
    {
        OpenLoaded(kSourceEntries, kDestEntries);
        ClickLine("slist1", 2);
        ClickLine("slist2", 1);
        dialog.choices = {path};
        Click("Command2");
        ASSERT_EQ(BoxText("tSource"), path);
        // Taken after the browse, so that the load under test is the only thing that could make a
        // difference.
        before = View();
        table = window->table();
    }
    PaneView View() const
    {
        return {Joined(Lines("slist1"), Lines("slist2")), Joined(Lines("List2"), Lines("List3")),
                Selected("slist1") * 100 + Selected("slist2"), Stats()};
    }
    PaneView before;
    // A copy of the model taken before the load. It catches entries that changed underneath while
    // the lists still look the same.
    SlotTable table;
};

TEST_F(LoadFailureTest, FileThatCannotBeReadLeavesThePaneAsItWas)
{
    if (kWindows)
        GTEST_SKIP() << kNoProc;
    // Every page of the program's own memory below its first mapping is unreadable.
    LoadThenBrowseSource("/proc/self/mem");
    // This file can be opened, but reading it from the start fails, so it tests the read error and
    // not the open error.
    Click("Command1");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              Expected("Could not read \"/proc/self/mem\": the device reported an input/output "
                       "error. Nothing was loaded."));
    EXPECT_EQ(View(), before);
    EXPECT_TRUE(window->table().panes == table.panes);
}

TEST_F(LoadFailureTest, FileThatCannotBeOpenedLeavesThePaneAsItWas)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
#ifdef _WIN32
    GTEST_SKIP() << kNoLimits;
#else
    const std::string path = dir.file("c.sav");
    WriteImage(path, kDestEntries);
    LoadThenBrowseSource(path);

    // No descriptor left to open with, whatever the user's rights.
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    // dup returns the lowest free descriptor number, which means that the numbers below it are all
    // in use. If 0 to 9 are open it returns 10, and a limit of 10 then allows no further open. It
    // must be closed again, as it served only as a probe.
    const int lowest = dup(0);
    close(lowest);
    rlimit tight = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    setrlimit(RLIMIT_NOFILE, &tight);
    Click("Command1");
    // Restored before the first check, because the rest of the test and the tests after it need to
    // open files again.
    setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Could not open \"" + path + "\": too many files are open. Nothing was loaded.");
    EXPECT_EQ(View(), before);
    EXPECT_TRUE(window->table().panes == table.panes);
#endif
}

TEST_F(WindowTest, ImageOfMoreThan40BlocksLoadsTheFirst40AndSaysSo)
{
    std::vector<std::uint8_t> bytes(kMagic.begin(), kMagic.end());
    // One block more than the 40 a pane can hold, each with its own title, so the test can tell
    // which one was dropped.
    for (int i = 0; i < 41; ++i)
    {
        std::vector<std::uint8_t> header(kHeaderSize + 4, 0); // and a 4-byte body
        // A single byte is enough for the size, 48 + 4 = 52, and the higher bytes stay 0.
        header[0] = kHeaderSize + 4;                          // size, little-endian
        header[2] = 1;                                        // type
        const std::string title = std::string("E").append(std::to_string(i));
        std::copy(title.begin(), title.end(), header.begin() + 16);
        bytes.insert(bytes.end(), header.begin(), header.end());
    }
    // Pads the image to its full size with zeros, so that no further block follows the last one.
    bytes.resize(kImageSize, 0);
    const std::string path = dir.file("many.sav");
    WriteAll(path, bytes);
    PresetPaths("", path);
    Open();
    Click("Command6");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "\"" + path +
                                          "\" holds more than 40 entries. Only the first 40 "
                                          "entries were loaded.");
    EXPECT_EQ(Lines("slist2").size(), 40u);
    // Titles count from 0, so the 40th entry is E39 and E40 is the one left out.
    EXPECT_EQ(Lines("slist2").back(), "E39");
}

TEST_F(WindowTest, DestinationOverTheImageSizeIsRefusedBeforeAnyQuestion)
{
    const std::string dest = dir.file("dest.sav");
    WriteImage(dir.file("big.sav"), {MakeBlock("BIG", 1, 32000)});
    WriteImage(dest, kDestEntries);
    const std::vector<std::uint8_t> before = ReadAll(dest);
    PresetPaths(dir.file("big.sav"), dest);
    Open();
    Click("Command1");
    ClickLine("slist1", 0);
    // Three copies are needed: with 48-byte headers two take 2 * 32048 = 64096 bytes and still fit
    // into 65528, while three take 96144. Copying does not check this size; Command7 does.
    Click("Command3");
    Click("Command3");
    Click("Command3");
    Click("Command7");
    // A single message shows that the size is checked before the overwrite question, so the user
    // is not asked about a save that cannot happen.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Could not save \"" + dest +
                  "\": the destination's entries take 96144 bytes, but only 65528 bytes fit in "
                  "an image. Nothing was written.");
    EXPECT_EQ(ReadAll(dest), before);
}

struct SaveFailureCase
{
    const char* name;
    // Joined to the test's folder, where the test has first put plain.txt, afolder and, where the
    // platform has them, the pipe apipe.
    const char* target; // inside the test's folder
    const char* reason;
};

// The rows tell apart a problem in a parent folder, in the first two, from something at the target
// itself that is no ordinary file.
const SaveFailureCase kSaveFailures[] = {
    {"MissingFolder", "gone/dest.sav", "the folder does not exist"},
    {"FolderIsAFile", "plain.txt/dest.sav", "a part of the path is not a folder"},
    {"FolderUnderThatName", "afolder", "a folder has that name"},
    {"PipeUnderThatName", "apipe", "it is not an ordinary file"},
};

class SaveFailureTest : public WindowTest, public ::testing::WithParamInterface<SaveFailureCase>
{
};

TEST_P(SaveFailureTest, SaysWhatWentWrongAndChangesNoFile)
{
    // Serves twice: as the file standing where a folder should be, and as a witness that the
    // failed save did not overwrite it.
    WriteText(dir.file("plain.txt"), "keep");
    if (kWindows && std::string_view(GetParam().target) == "apipe")
        GTEST_SKIP() << kNoFifos;
    std::filesystem::create_directory(dir.file("afolder"));
    if (!kWindows)
    {
        ASSERT_EQ(MakeFifo(dir.file("apipe")), 0);
    }
    const std::string target = dir.file(GetParam().target);
    PresetPaths("", target);
    // Listed after the set-up, including the preset settings, so the later comparison shows any
    // temporary file that a failed save leaves behind.
    const std::vector<std::string> entries = dir.entries();
    Open();
    Click("Command7");
    ASSERT_EQ(messages.shown.size(), 1u) << "no question: nothing there counts as a file";
    EXPECT_EQ(messages.shown[0].text,
              "Could not save \"" + target + "\": " + GetParam().reason + ". Nothing was changed.");
    EXPECT_EQ(dir.entries(), entries);
    EXPECT_EQ(ReadText(dir.file("plain.txt")), "keep");
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("afolder")));
}

INSTANTIATE_TEST_SUITE_P(Targets, SaveFailureTest, ::testing::ValuesIn(kSaveFailures),
                         tarnwick::test::CaseName());

TEST_F(WindowTest, SaveThatCannotWriteTheWholeImageKeepsTheOldFile)
{
#ifdef _WIN32
    GTEST_SKIP() << kNoLimits;
#else
    const std::string dest = dir.file("dest.sav");
    WriteImage(dest, kDestEntries);
    const std::vector<std::uint8_t> before = ReadAll(dest);
    PresetPaths("", dest);
    Open();
    // The new image is written before its backup, so the limit stops it first.
    messages.answers = {Answer::Yes};

    // A file size limit below the image's size fails the write, also for root.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tight = saved;
    // Well below the size of an image, so the write fails part of the way through. Only the soft
    // limit changes, which allows it to be raised again afterwards.
    tight.rlim_cur = 4096;
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, and the window can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &tight);
    Click("Command7");
    // The limit is restored before the signal handler, so at no point can a write meet the tight
    // limit with the default action in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // The first message is the overwrite question answered with Yes, the second is the failure.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, "Could not save \"" + dest +
                                          "\": the file would grow larger than allowed. "
                                          "Nothing was changed.");
    EXPECT_EQ(ReadAll(dest), before);
    // The folder holds just what the set-up put there, so the partly written image was removed and
    // not left beside the old file.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"config", "dest.sav"}));
    EXPECT_EQ(BackupNames(), std::vector<std::string>{});
#endif
}

TEST_F(WindowTest, SaveWithACancelledBrowseEndsQuietly)
{
    Open();
    // The destination box is empty, so Save has to browse first. With no choice queued the dialog
    // counts as cancelled, and the save ends there without a message, a file or any settings.
    Click("Command7");
    EXPECT_EQ(dialog.requests.size(), 1u);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

TEST_F(WindowTest, SettingsThatCannotBeWrittenAreReportedAndTheBoxTakesTheChoice)
{
    // An ordinary file takes the name of the settings folder, which makes the settings file
    // unreachable whatever rights the user has.
    WriteText(dir.file("config"), "a file where the folder should be");
    const std::string dest = dir.file("new.sav");
    Open();
    dialog.choices = {dest};
    Click("Command5");
    // The choice still counts for this session: failing to remember it is reported but does not
    // undo it.
    EXPECT_EQ(BoxText("tDest"), dest);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Could not remember the choice in the settings file \"" + SettingsFile() +
                  "\": the file could not be read: a part of the path is not a folder.");
}

} // namespace
} // namespace tarnwick::test
