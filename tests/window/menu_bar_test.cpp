// The menu bar: its menus, the keys it shows against the keys that work,
// undo and redo from the keys, and items that cannot act.
#include "window/window_fixture.h"

#include "display/messages.h"
#include "support/table_cases.h"
#include "window/sample_images.h"
#include "window/widget_adapters.h"
#include "window/window_commands.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::test
{
namespace
{

using Texts = std::vector<std::string>;

// Every ampersand is removed, so a text such as "&Undo" is compared as "Undo" and the expected
// texts need not say where the mnemonic sits.
std::string Shown(const QAction& action)
{
    return QString(action.text()).remove(QLatin1Char('&')).toStdString();
}

class MenuBarTest : public WindowTest
{
  protected:
    // The first list fills Source and the second Destination. No title is on both sides, so a
    // copied entry shows up as an added line in slist2.
    void OpenLoaded()
    {
        WindowTest::OpenLoaded({MakeBlock("ALPHA", 0, 300, 3600), MakeBlock("BETA", 1, 50)},
                               {MakeBlock("ONE", 1, 100), MakeBlock("TWO", 0, 200)});
    }
    // The menu as it stands when it opens.
    QMenu* Menu(const char* name)
    {
        auto* menu = Find<QMenu>(name);
        // popup() returns at once, where exec() would wait for a choice, and it emits aboutToShow.
        // Whatever the window updates on opening has therefore run before a caller reads the
        // items. Closing the menu leaves their texts and enabled states as they were.
        menu->popup(QPoint(0, 0));
        QApplication::processEvents();
        menu->close();
        return menu;
    }
    QAction* Item(const char* menu, const char* name)
    {
        QAction* action = Menu(menu)->findChild<QAction*>(QString::fromUtf8(name));
        // ASSERT_NE returns void and cannot stand in a function that returns a pointer, so the
        // missing name is recorded with EXPECT_NE and the pointer still goes back.
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    std::string src = dir.file("a.sav");
};

TEST_F(MenuBarTest, HoldsEveryCommandUnderFileEditAndHelp)
{
    OpenLoaded();
    // Keys are the menus' object names, and "-" stands for a separator, so grouping and order are
    // checked along with the texts. Undo and Redo stand bare here because nothing has been done
    // yet; after a copy they name the step.
    const std::map<std::string, Texts> menus = {
        {"fileMenu", {"Load Source", "Load Destination", "Save", "-", "Backups...", "-", "Exit"}},
        {"editMenu",
         {"Undo", "Redo", "-", "Copy to Destination", "Copy Newer", "-", "Delete", "Move Up",
          "Move Down", "-", "Select All", "-", "Export Entry...", "Import Entries..."}},
        {"helpMenu", {"Marks", "About Tarnwick"}},
    };
    for (const auto& [name, items] : menus)
    {
        Texts shown;
        QMenu* menu = Menu(name.c_str());
        for (const QAction* action : menu->actions())
            shown.push_back(action->isSeparator() ? "-" : Shown(*action));
        EXPECT_EQ(shown, items) << name;
        // The raw title is read, since Shown would have removed the mark this looks for.
        EXPECT_TRUE(QString(menu->title()).contains(QLatin1Char('&'))) << "a mnemonic";
    }
}

// Every key a menu shows runs that item's command where the command works:
// the key handler and the menus read the same table.
TEST_F(MenuBarTest, EveryKeyShownRunsItsItem)
{
    OpenLoaded();
    const auto* table = window->findChild<CommandTable*>();
    ASSERT_NE(table, nullptr);
    int keys = 0;
    for (QMenu* menu : Find<QMenuBar>("menuBar")->findChildren<QMenu*>())
    {
        for (const QAction* action : menu->actions())
        {
            if (action->isSeparator() || action->shortcut().isEmpty())
                continue;
            // Counted so that the test cannot pass by finding no keys at all, for example if the
            // menus lost their shortcuts.
            ++keys;
            // An item's object name doubles as its command's name in the table, which ties the
            // menu entry to the command without comparing texts.
            const WindowCommand* command = table->Find(action->objectName().toStdString().c_str());
            ASSERT_NE(command, nullptr);
            // The lookup uses the command's own place, because a key is resolved by where it is
            // pressed as well as by its value.
            const WindowCommand* run = table->ForKey(action->shortcut()[0], command->place);
            ASSERT_NE(run, nullptr) << Shown(*action);
            EXPECT_STREQ(run->name, command->name) << Shown(*action);
            if (command->place == KeyPlace::Window)
            {
                // A key for the whole window must also work while a list has the focus, so looking
                // it up for Lists has to give the very same command.
                EXPECT_EQ(table->ForKey(action->shortcut()[0], KeyPlace::Lists), run);
            }
        }
    }
    EXPECT_GT(keys, 0);
    // The loop tries just the first key of each shortcut, so Ctrl+Y is tied to redo by a lookup of
    // its own.
    EXPECT_EQ(table->ForKey(Qt::CTRL | Qt::Key_Y, KeyPlace::Window), table->Find("redo"));
    EXPECT_EQ(table->ForKey(QKeyCombination(Qt::Key_Delete), KeyPlace::Lists), nullptr)
        << "Delete takes no Source line";
}

struct UndoKeyCase
{
    const char* name;
    const char* widget; // where the focus is
};

// The path box matters most here: a line edit has its own undo on Ctrl+Z, so the window must act
// on the key before the box does.
const UndoKeyCase kUndoKeys[] = {
    {"InTheSourceBox", "tSource"},
    {"InTheSourceList", "slist1"},
    {"InTheDestinationList", "slist2"},
    {"OnAButton", "Command7"},
};

// MenuBarTest already brings in testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class UndoKeyTest : public MenuBarTest, public ::testing::WithParamInterface<UndoKeyCase>
{
};

TEST_P(UndoKeyTest, UndoesAndRedoesTheCopyAndTheMarkFollows)
{
    OpenLoaded();
    ClickLine("slist1", 0);
    Click("Command3");
    // Asserted, not expected: the undo and redo steps below mean nothing unless the copy added
    // ALPHA and marked the window as modified.
    ASSERT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "ALPHA"}));
    ASSERT_TRUE(window->isWindowModified());
    EXPECT_EQ(Shown(*Item("editMenu", "undo")), "Undo Copy \"ALPHA\"");
    QWidget* focus = Find<QWidget>(GetParam().widget);
    // Focus is set after Item has opened and closed the menu, so that the popup cannot disturb it
    // before the first key.
    focus->setFocus();

    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO"}));
    EXPECT_FALSE(window->isWindowModified()) << "back to what was loaded";
    // The copy was the one step in the history, so a single undo empties it and leaves that step
    // to redo.
    EXPECT_FALSE(Item("editMenu", "undo")->isEnabled());
    EXPECT_EQ(Shown(*Item("editMenu", "redo")), "Redo Copy \"ALPHA\"");

    QTest::keyClick(focus, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "ALPHA"}));
    EXPECT_TRUE(window->isWindowModified());
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Shift+Z is the second redo key. The list goes from three lines to two with Ctrl+Z and
    // back to three here.
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "ALPHA"}));
    EXPECT_EQ(Find<QLineEdit>("tSource")->text(), QString::fromStdString(src))
        << "the path box takes no key";
}

INSTANTIATE_TEST_SUITE_P(Keys, UndoKeyTest, ::testing::ValuesIn(kUndoKeys), CaseName());

TEST_F(MenuBarTest, ItemsThatCannotActAreDisabled)
{
    OpenLoaded();
    EXPECT_FALSE(Item("editMenu", "undo")->isEnabled()) << "no history";
    EXPECT_FALSE(Item("editMenu", "redo")->isEnabled());
    EXPECT_FALSE(Item("editMenu", "deleteEntry")->isEnabled()) << "nothing selected";
    EXPECT_FALSE(Item("editMenu", "copyToDestination")->isEnabled());
    // Copy Newer needs no selection, unlike the two items above; it is enabled because ALPHA and
    // BETA are not in Destination.
    EXPECT_TRUE(Item("editMenu", "copyNewer")->isEnabled());
    // Copy Newer brings both over; then there is nothing more to bring.
    Find<QMenu>("editMenu")->findChild<QAction*>(QStringLiteral("copyNewer"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "ALPHA", "BETA"}));
    EXPECT_FALSE(Item("editMenu", "copyNewer")->isEnabled());
    // Both entries came over in one command, so the undo text names the command and no single
    // title.
    EXPECT_EQ(Shown(*Item("editMenu", "undo")), "Undo Copy Newer");

    ClickLine("slist2", 0);
    QTest::keyClick(Find<QListWidget>("slist2"), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selects all four lines, and the item's text turns plural; with nothing selected it
    // reads "Export Entry...".
    EXPECT_EQ(Shown(*Item("editMenu", "exportEntry")), "Export Entries...");
}

TEST_F(MenuBarTest, MarksShowsTheLegendBesideTheWindow)
{
    OpenLoaded();
    Find<QMenu>("helpMenu")->findChild<QAction*>(QStringLiteral("marks"))->trigger();
    QApplication::processEvents();
    auto* legend = window->findChild<QDialog*>(QStringLiteral("marksLegend"));
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());
    EXPECT_FALSE(legend->isModal()) << "the window goes on taking input";
    QStringList words;
    for (const QLabel* label : legend->findChildren<QLabel*>())
    {
        // Labels without text are passed over, so what remains must match the legend one label to
        // one mark, with no other wording in the dialog.
        if (!label->text().isEmpty())
            words << label->text();
    }
    EXPECT_EQ(words.size(), static_cast<qsizetype>(MarkLegend().size()));
    EXPECT_TRUE(words.contains(QStringLiteral("CFG: the emulator's settings, never copied")));
}

// The program's style makes the overflow button's icon only when it is
// drawn; by then it must be the style's own, and every other icon as well.
TEST(LaterMenuIconStyleTest, GivesTheStylesOwnIcons)
{
    const std::unique_ptr<QStyle> style(
        LaterMenuIconStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    // A second Fusion style, separate from the one handed to the wrapper, gives the icons to
    // compare with.
    const std::unique_ptr<QStyle> own(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap icon :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_MessageBoxWarning})
    {
        SCOPED_TRACE(static_cast<int>(icon));
        const QIcon later = style->standardIcon(icon);
        const QIcon expected = own->standardIcon(icon);
        // The icon must count as present from the start, even if its picture is made later. Two
        // null icons would also agree in every comparison below, so the test stops here.
        ASSERT_FALSE(later.isNull());
        EXPECT_EQ(later.availableSizes(), expected.availableSizes());
        for (const int side : {8, 16, 32})
        {
            // A copy of the icon, as a button keeps it, draws the same.
            const QIcon copy = later;
            // Compared as images because QImage has an equality by pixels, which QPixmap lacks.
            EXPECT_EQ(copy.pixmap(side).toImage(), expected.pixmap(side).toImage()) << side;
        }
    }
}

} // namespace
} // namespace tarnwick::test
