/*
 * Drives the context menus of the two entry lists and checks their items, which of these are
 * enabled, and what export, import and the editing items do to the lists and to the files on disk.
 * The fixture writes two small images afresh for each test, loads them through the window's
 * buttons, opens a menu and triggers an action found by its object name. File dialogs and message
 * boxes are scripted: a test queues its choices and answers before it runs the command, then
 * inspects the requests and messages that were recorded. Exported bytes are compared with the
 * block cut straight out of the image, and one test compares the window's results with those of
 * the command line program.
 */
#include "window/window_fixture.h"

#include "display/messages.h"
#include "image/save_image.h"
#include "support/platform.h"
#include "support/table_cases.h"
#include "window/entry_commands.h"
#include "window/sample_images.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <filesystem>
#include <map>

namespace tarnwick::test
{
namespace
{

using tarnwick::test::PrintTo;
using Texts = std::vector<std::string>;

// The slash in "Be/ta" matters to the export test, as a file name cannot hold it. The third
// argument is the size of the body, to which the block adds a 48-byte header.
const std::vector<SlotRecord> kSource = {MakeBlock("ALPHA", 0, 300, 3600), MakeBlock("CFG", 2, 64),
                                         MakeBlock("Be/ta", 1, 500)};
const std::vector<SlotRecord> kDest = {MakeBlock("ONE", 1, 100), MakeBlock("TWO", 0, 200),
                                       MakeBlock("THREE", 1, 40)};

// Runs the command line, as a user would, on the same files.
int RunCli(const std::vector<std::string>& args)
{
    // A folder of its own keeps the program's output files out of the test's folder, whose
    // contents some tests list.
    const TempDir out;
    const ProgramRun run =
        RunWithOutput(TARNWICK_CLI_PROGRAM, args, out.file("stdout"), out.file("stderr"));
    // -1 marks a program that did not start, so that a caller expecting 0 fails instead of reading
    // a meaningless exit code.
    return run.started ? run.code : -1;
}

enum class How
{
    RightButton,
    MenuKey,
    ShiftF10,
};

class MenuTest : public WindowTest
{
  protected:
    // The folder has to exist before the images are written into it. Both files are written again
    // for each test, so a test may overwrite them freely.
    void SetUp() override
    {
        WindowTest::SetUp();
        std::filesystem::create_directories(dir.file("saves"));
        WriteImage(src, kSource);
        WriteImage(dest, kDest);
    }

    // The window with both images loaded.
    void OpenLoaded(const std::string& destPath)
    {
        // An empty destPath leaves the destination's box empty and its list unloaded, since
        // Command6 is then not pressed.
        PresetPaths(src, destPath);
        Open();
        Click("Command1");
        if (!destPath.empty())
            Click("Command6");
    }

    // Leaves the menu open for the caller to inspect and close. When none appears it records a
    // failure and returns null, so callers have to check before using it.
    QMenu* OpenMenu(const char* list, How how = How::RightButton)
    {
        auto* widget = Find<QListWidget>(list);
        widget->setFocus();
        switch (how)
        {
        case How::RightButton:
        {
            // A mouse request goes to the viewport, the widget that lies under the pointer in a
            // scroll area. No button press is sent with it, so the line selected beforehand stays
            // selected.
            const QPoint at = widget->viewport()->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                    widget->viewport()->mapToGlobal(at));
            QApplication::sendEvent(widget->viewport(), &event);
            break;
        }
        case How::MenuKey:
        {
            // What the platform sends for the Menu key.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, {},
                                    widget->mapToGlobal(QPoint(0, 0)));
            QApplication::sendEvent(widget, &event);
            break;
        }
        case How::ShiftF10:
            // Here the test sends no context menu event, just the key press, and the menu has to
            // follow from that.
            QTest::keyClick(widget, Qt::Key_F10, Qt::ShiftModifier);
            break;
        }
        // This line is reached once the event's handler has returned, so the menu must be opened
        // without blocking. One run with exec() would hold the call above until it was closed.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_NE(menu, nullptr) << list;
        return menu;
    }

    // Separators appear as "-", so a comparison with the expected list also covers the grouping
    // and order of the items.
    static std::vector<std::string> Items(const QMenu& menu)
    {
        std::vector<std::string> items;
        for (const QAction* action : menu.actions())
            items.push_back(action->isSeparator() ? "-" : Shown(*action));
        return items;
    }

    // An item's text as it reads, without the mark of its mnemonic.
    static std::string Shown(const QAction& action)
    {
        return QString(action.text()).remove(QLatin1Char('&')).toStdString();
    }

    // Looks up the action by its object name, not by the text shown, so "moveUp" is found whatever
    // the label says. The action must be a descendant of the menu. A missing one is recorded as a
    // failure and returned as null.
    static QAction* Item(const QMenu& menu, const char* name)
    {
        QAction* action = menu.findChild<QAction*>(QString::fromUtf8(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    // Chooses the item, as a click on it does, and lets its command run.
    void Choose(const char* list, const char* name)
    {
        QMenu* menu = OpenMenu(list);
        ASSERT_NE(menu, nullptr);
        QAction* action = Item(*menu, name);
        ASSERT_NE(action, nullptr);
        // trigger() does nothing on a disabled action, so without this check a greyed item would
        // look like a command without effect. A failed assertion leaves this helper alone; the
        // calling test goes on to its own checks.
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
        menu->close();
        // A command may run from a queued event and queue more in its turn; the second pass gives
        // those a chance to run too.
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // The bytes an image file holds for its entry k.
    static std::vector<std::uint8_t> BlockInImage(const std::string& image, int k)
    {
        // Walks the image's chain to entry k, counted from 0, and copies from its offset for the
        // size its header gives, which includes the header. Entry 0 of kSource is 48 + 300 = 348
        // bytes. A k past the end throws from at().
        const std::vector<std::uint8_t> bytes = ReadAll(image);
        const ChainWalk walk = WalkChain(bytes);
        const ChainLink& link = walk.links.at(static_cast<std::size_t>(k));
        const auto at = bytes.begin() + link.offset;
        return {at, at + link.header.size};
    }

    // These initialisers use dir, a member of the base class, which is constructed before them.
    std::string src = dir.file("saves/a.sav");
    std::string dest = dir.file("saves/b.sav");
};

// ---- what the menus hold ------------------------------------------------------

const Texts kDestItems = {"Undo",
                          "Redo",
                          "-",
                          "Export Entry...",
                          "Import Entries...",
                          "Copy Newer",
                          "Replace Earlier Copy",
                          "-",
                          "Delete",
                          "Move Up",
                          "Move Down",
                          "-",
                          "Backups...",
                          "Marks"};
// The source's menu has no undo, import, delete or move items; what it offers to do with entries
// is to copy or export them.
const Texts kSourceItems = {"Export Entry...",     "Copy Newer", "-",
                            "Copy to Destination", "-",          "Marks"};

struct OpenCase
{
    const char* name;
    const char* list;
    How how;
    Texts items;
};

const OpenCase kOpens[] = {
    {"SourceByTheRightButton", "slist1", How::RightButton, kSourceItems},
    {"SourceByTheMenuKey", "slist1", How::MenuKey, kSourceItems},
    {"SourceByShiftF10", "slist1", How::ShiftF10, kSourceItems},
    {"DestinationByTheRightButton", "slist2", How::RightButton, kDestItems},
    {"DestinationByTheMenuKey", "slist2", How::MenuKey, kDestItems},
    {"DestinationByShiftF10", "slist2", How::ShiftF10, kDestItems},
};

// Runs one check over both lists and the three ways of opening a menu, so each way must lead to
// the same items.
class MenuOpenTest : public MenuTest, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(MenuOpenTest, OpensWithItsItems)
{
    const OpenCase& c = GetParam();
    OpenLoaded(dest);
    ClickLine(c.list, 1);
    QMenu* menu = OpenMenu(c.list, c.how);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Items(*menu), c.items);
    menu->close();
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuOpenTest, ::testing::ValuesIn(kOpens), CaseName());

TEST_F(MenuTest, EveryItemHasASpokenNameAndShowsItsKey)
{
    OpenLoaded(dest);
    ClickLine("slist2", 1);
    QMenu* menu = OpenMenu("slist2");
    ASSERT_NE(menu, nullptr);
    // An empty sequence states that the item has no key. Each item shown needs an entry here,
    // because the lookup with at() throws for a text it does not know.
    const std::map<std::string, QKeySequence> keys = {
        {"Export Entry...", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"Import Entries...", QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"Delete", QKeySequence(Qt::Key_Delete)},
        {"Move Up", QKeySequence(Qt::CTRL | Qt::Key_Up)},
        {"Move Down", QKeySequence(Qt::CTRL | Qt::Key_Down)},
        {"Backups...", QKeySequence(Qt::CTRL | Qt::Key_B)},
        {"Copy Newer", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {"Marks", QKeySequence()},
        {"Replace Earlier Copy", QKeySequence()},
    };
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(accessible, nullptr);
    // Separators count as accessible children too, so child i belongs to action i. The counts are
    // compared first because the loop relies on that match.
    ASSERT_EQ(accessible->childCount(), menu->actions().size());
    for (int i = 0; i < menu->actions().size(); ++i)
    {
        const QAction* action = menu->actions()[i];
        if (action->isSeparator())
            continue;
        const std::string text = Shown(*action);
        EXPECT_EQ(accessible->child(i)->text(QAccessible::Name).toStdString(), text);
        EXPECT_EQ(action->shortcut(), keys.at(text)) << text;
        // Qt can leave shortcuts out of context menus depending on platform and style, so having a
        // shortcut does not by itself mean that the user sees it.
        EXPECT_TRUE(action->isShortcutVisibleInContextMenu()) << text;
    }
    menu->close();
}

struct EnabledCase
{
    const char* name;
    // Just its being empty or not is looked at; "b" stands for the fixture's destination image.
    const char* destPath; // "" leaves the path box empty
    int selected;         // destination line clicked; -1 none
    std::map<std::string, bool> enabled;
};

const EnabledCase kEnabled[] = {
    {"NothingSelected",
     "b",
     -1,
     {{"exportEntry", false},
      {"importEntries", true},
      {"deleteEntry", false},
      {"moveUp", false},
      {"moveDown", false},
      {"backups", true}}},
    {"FirstLine",
     "b",
     0,
     {{"exportEntry", true},
      {"importEntries", true},
      {"deleteEntry", true},
      {"moveUp", false},
      {"moveDown", true},
      {"backups", true}}},
    {"MiddleLine",
     "b",
     1,
     {{"exportEntry", true},
      {"importEntries", true},
      {"deleteEntry", true},
      {"moveUp", true},
      {"moveDown", true},
      {"backups", true}}},
    {"LastLine",
     "b",
     2,
     {{"exportEntry", true},
      {"importEntries", true},
      {"deleteEntry", true},
      {"moveUp", true},
      {"moveDown", false},
      {"backups", true}}},
    {"NoDestinationFile",
     "",
     -1,
     {{"exportEntry", false},
      {"importEntries", true},
      {"deleteEntry", false},
      {"moveUp", false},
      {"moveDown", false},
      {"backups", false}}},
};

class MenuEnabledTest : public MenuTest, public ::testing::WithParamInterface<EnabledCase>
{
};

TEST_P(MenuEnabledTest, DisablesWhatWouldDoNothing)
{
    const EnabledCase& c = GetParam();
    OpenLoaded(std::string_view(c.destPath).empty() ? "" : dest);
    if (c.selected >= 0)
        ClickLine("slist2", c.selected);
    QMenu* menu = OpenMenu("slist2");
    ASSERT_NE(menu, nullptr);
    for (const auto& [name, enabled] : c.enabled)
    {
        // Item() has already recorded a missing action, so the null is skipped here and the
        // remaining names are still checked.
        if (QAction* action = Item(*menu, name.c_str()))
        {
            EXPECT_EQ(action->isEnabled(), enabled) << name;
        }
    }
    menu->close();
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuEnabledTest, ::testing::ValuesIn(kEnabled), CaseName());

// Loading the images selects no line, so leaving out the click is enough to set up this state.
TEST_F(MenuTest, SourceExportIsDisabledWithNoLineSelected)
{
    OpenLoaded(dest);
    QMenu* menu = OpenMenu("slist1");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(Item(*menu, "exportEntry")->isEnabled());
    menu->close();
}

// Describes one editing item, named by its object name, with the list and selection expected after
// it ran on the selected line.
struct EditItemCase
{
    const char* name;
    const char* item;
    int selected;
    Texts after;
    int selectedAfter;
};

const EditItemCase kEditItems[] = {
    {"Delete", "deleteEntry", 1, {"ONE", "THREE"}, 1},
    {"MoveUp", "moveUp", 1, {"TWO", "ONE", "THREE"}, 0},
    {"MoveDown", "moveDown", 1, {"ONE", "THREE", "TWO"}, 2},
};

class EditItemTest : public MenuTest, public ::testing::WithParamInterface<EditItemCase>
{
};

TEST_P(EditItemTest, DoesWhatItsButtonDoes)
{
    const EditItemCase& c = GetParam();
    OpenLoaded(dest);
    ClickLine("slist2", c.selected);
    Choose("slist2", c.item);
    EXPECT_EQ(Lines("slist2"), c.after);
    EXPECT_EQ(Selected("slist2"), c.selectedAfter);
    // The detail pane must describe the entry now selected. After a delete that is after[1],
    // THREE; after a move up it is after[0], TWO, the entry that was moved.
    EXPECT_EQ(Line("List3", 0), "Title: " + c.after[static_cast<std::size_t>(c.selectedAfter)]);
}

INSTANTIATE_TEST_SUITE_P(Menus, EditItemTest, ::testing::ValuesIn(kEditItems), CaseName());

// ---- export ---------------------------------------------------------------------

TEST_F(MenuTest, ExportProposesTheTitleInThePanesFolderAndWritesTheImagesBytes)
{
    OpenLoaded(dest);
    WriteText(SettingsFile(), "[initdirs]\nsram8.1=" + dir.file("saves/") + "\n");
    ClickLine("slist1", 2);
    const std::string out = dir.file("out.blk");
    entryDialog.saveChoices.push_back(out);
    Choose("slist1", "exportEntry");

    ASSERT_EQ(entryDialog.requests.size(), 1u);
    const FileDialogRequest& request = entryDialog.requests[0];
    EXPECT_EQ(request.fileName, "Be_ta.blk");
    EXPECT_EQ(request.initialDir, dir.file("saves/"));
    EXPECT_EQ(request.filter, kBlockFileFilter);
    EXPECT_EQ(request.title, kExportTitle);
    // The file must be the block exactly as it lies in the image, header included: 48 + 500 = 548
    // bytes for this entry.
    EXPECT_EQ(ReadAll(out), BlockInImage(src, 2));
    EXPECT_TRUE(messages.shown.empty());
}

struct ExportKeyCase
{
    const char* name;
    const char* list;
    int line;
    const char* image;
};

const ExportKeyCase kExportKeys[] = {
    {"FromTheSource", "slist1", 0, "saves/a.sav"},
    {"FromTheDestination", "slist2", 2, "saves/b.sav"},
};

class ExportKeyTest : public MenuTest, public ::testing::WithParamInterface<ExportKeyCase>
{
};

// The key goes straight to the list, without a menu being opened, so the shortcut must work from
// either list and export from the image behind that list.
TEST_P(ExportKeyTest, CtrlEExportsTheSelectedLine)
{
    const ExportKeyCase& c = GetParam();
    OpenLoaded(dest);
    ClickLine(c.list, c.line);
    const std::string out = dir.file("key.blk");
    entryDialog.saveChoices.push_back(out);
    QTest::keyClick(Find<QListWidget>(c.list), Qt::Key_E, Qt::ControlModifier);
    // The line number serves as the index in the chain as well, since a list shows its image's
    // entries in chain order.
    EXPECT_EQ(ReadAll(out), BlockInImage(dir.file(c.image), c.line));
}

INSTANTIATE_TEST_SUITE_P(Keys, ExportKeyTest, ::testing::ValuesIn(kExportKeys), CaseName());

// One answer to a question about overwriting and whether the old file is then gone. Three suites
// share the two cases, each with a different obstacle.
struct ExistingCase
{
    const char* name;
    Answer answer;
    bool replaced;
};

const ExistingCase kExisting[] = {
    {"YesReplacesIt", Answer::Yes, true},
    {"NoKeepsIt", Answer::No, false},
};

class ExportOverTest : public MenuTest, public ::testing::WithParamInterface<ExistingCase>
{
};

TEST_P(ExportOverTest, AnExistingFileIsAskedAbout)
{
    const ExistingCase& c = GetParam();
    OpenLoaded(dest);
    const std::string out = dir.file("there.blk");
    WriteText(out, "keep me");
    ClickLine("slist1", 0);
    entryDialog.saveChoices.push_back(out);
    // Queued before the command runs, because the question comes up while Choose() is still at
    // work.
    messages.answers.push_back(c.answer);
    Choose("slist1", "exportEntry");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(messages.shown[0].preset, Answer::No) << "Enter keeps the file";
    if (c.replaced)
    {
        EXPECT_EQ(ReadAll(out), BlockInImage(src, 0));
        // The old contents go to the backup folder before they are replaced. After a No that
        // folder stays empty, so merely asking makes no backup.
        ASSERT_EQ(BackupNames().size(), 1u) << "what it replaced is kept";
        EXPECT_EQ(ReadText(Backups() + BackupNames()[0]), "keep me");
    }
    else
    {
        EXPECT_EQ(ReadText(out), "keep me");
        EXPECT_TRUE(BackupNames().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Export, ExportOverTest, ::testing::ValuesIn(kExisting), CaseName());

class ExportWithoutBackupTest : public MenuTest, public ::testing::WithParamInterface<ExistingCase>
{
};

TEST_P(ExportWithoutBackupTest, AFileThatCannotBeKeptIsReplacedOnlyWhenTheUserSaysSo)
{
    const ExistingCase& c = GetParam();
    // No backup folder can be made where a file stands.
    BlockBackups("in the way");
    OpenLoaded(dest);
    const std::string out = dir.file("there.blk");
    WriteText(out, "keep me");
    ClickLine("slist1", 0);
    entryDialog.saveChoices.push_back(out);
    // Answers are used in the order queued. With {Yes, No} the user agrees to replace the file but
    // not to lose it without a backup, so it must stay as it was.
    messages.answers = {Answer::Yes, c.answer}; // replace it; then without a backup
    Choose("slist1", "exportEntry");
    ASSERT_EQ(messages.shown.size(), 2u);
    // The error is ENOTDIR because a plain file stands where the path needs a folder.
    EXPECT_EQ(messages.shown[1].text, BackupFailedQuestion(out, Backups(), ENOTDIR));
    EXPECT_EQ(messages.shown[1].preset, Answer::No);
    if (c.replaced)
        EXPECT_EQ(ReadAll(out), BlockInImage(src, 0));
    else
        EXPECT_EQ(ReadText(out), "keep me");
}

INSTANTIATE_TEST_SUITE_P(Export, ExportWithoutBackupTest, ::testing::ValuesIn(kExisting),
                         CaseName());

class ExportOverASaveImageTest : public MenuTest, public ::testing::WithParamInterface<ExistingCase>
{
};

TEST_P(ExportOverASaveImageTest, NamesItAndSaysItsEntriesWouldBeLost)
{
    const ExistingCase& c = GetParam();
    OpenLoaded(dest);
    const std::string other = dir.file("other.sav");
    WriteImage(other, {MakeBlock("ONE", 0, 10), MakeBlock("TWO", 1, 10)});
    // Taken before the export, to show either that the image is untouched or that its backup holds
    // every byte of it.
    const std::vector<std::uint8_t> before = ReadAll(other);
    ClickLine("slist1", 0);
    entryDialog.saveChoices.push_back(other);
    messages.answers.push_back(c.answer);
    Choose("slist1", "exportEntry");
    // A single message: the warning about a save image takes the place of the ordinary question
    // about an existing file and does not follow it.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "\"" + other +
                                          "\" is a Marlix save image: a block file written over "
                                          "it loses the 2 entries it holds. Replace it anyway?");
    EXPECT_EQ(messages.shown[0].preset, Answer::No);
    if (c.replaced)
    {
        EXPECT_EQ(ReadAll(other), BlockInImage(src, 0));
        ASSERT_EQ(BackupNames().size(), 1u);
        EXPECT_EQ(ReadAll(Backups() + BackupNames()[0]), before);
    }
    else
        EXPECT_EQ(ReadAll(other), before);
}

INSTANTIATE_TEST_SUITE_P(Export, ExportOverASaveImageTest, ::testing::ValuesIn(kExisting),
                         CaseName());

// Neither pane's image is replaced by a block file, from either pane.
struct OwnImageCase
{
    const char* name;
    const char* list;
    const char* image;
    // Selects the wording expected. Both kinds of image are refused, but the message tells the
    // image the entry comes from apart from the one open in the other pane.
    bool own; // the image the entry is read from
};

// The four rows pair each list with each of the two images.
const OwnImageCase kOwnImages[] = {
    {"TheSourceImage", "slist1", "saves/a.sav", true},
    {"TheDestinationImage", "slist2", "saves/b.sav", true},
    {"TheDestinationFromTheSource", "slist1", "saves/b.sav", false},
    {"TheSourceFromTheDestination", "slist2", "saves/a.sav", false},
};

class ExportOverItsImageTest : public MenuTest, public ::testing::WithParamInterface<OwnImageCase>
{
};

TEST_P(ExportOverItsImageTest, IsRefusedWithoutAQuestion)
{
    const OwnImageCase& c = GetParam();
    OpenLoaded(dest);
    const std::string image = dir.file(c.image);
    const std::vector<std::uint8_t> before = ReadAll(image);
    ClickLine(c.list, 0);
    // No answer is queued, since the refusal is a message and not a question; the image must be
    // unchanged afterwards.
    entryDialog.saveChoices.push_back(image);
    Choose(c.list, "exportEntry");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              c.own ? ExportOverItsImageMessage(image) : ExportOverAnOpenImageMessage(image));
    EXPECT_EQ(ReadAll(image), before);
}

INSTANTIATE_TEST_SUITE_P(Export, ExportOverItsImageTest, ::testing::ValuesIn(kOwnImages),
                         CaseName());

TEST_F(MenuTest, AnEntryImportWouldNotTakeBackIsRefusedBeforeTheDialog)
{
    // A save state of a header alone ends the chain: listed, but no block file.
    WriteImage(src, {MakeBlock("ALPHA", 0, 300), MakeBlock("BARE", 0, 0)});
    OpenLoaded(dest);
    ClickLine("slist1", 1);
    // Choose() insists that the item is enabled, so the refusal has to come from the command
    // itself and not from a greyed item.
    Choose("slist1", "exportEntry");
    // No dialog request was recorded, which shows that the entry is checked before the user is
    // asked for a file name.
    EXPECT_TRUE(entryDialog.requests.empty());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Could not export \"BARE\": import would not take it back, since as a block file "
              "its header gives a size of 48 bytes, too small for a block with a body, and an "
              "image's chain of blocks would end at it. Nothing was written.");
}

TEST_F(MenuTest, ExportIntoAFolderThatCannotBeWrittenSaysSoAndLeavesNothing)
{
    OpenLoaded(dest);
    // Neither of the two folders exists. Export does not create them, so creating the file fails
    // with ENOENT.
    const std::string out = dir.file("missing/folder/x.blk");
    ClickLine("slist1", 0);
    entryDialog.saveChoices.push_back(out);
    Choose("slist1", "exportEntry");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, SaveFailedMessage(out, {FileStep::Create, ENOENT}));
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(MenuTest, CancelledExportWritesNothing)
{
    OpenLoaded(dest);
    ClickLine("slist1", 0);
    // With no save choice queued, the scripted dialog acts as one the user cancelled.
    Choose("slist1", "exportEntry");
    EXPECT_EQ(entryDialog.requests.size(), 1u);
    // Comparing the whole folder listing would also catch a temporary or partly written file left
    // behind under another name.
    EXPECT_EQ(dir.entries(), (Texts{"config", "saves"}));
    EXPECT_TRUE(messages.shown.empty());
}

// ---- import ---------------------------------------------------------------------

TEST_F(MenuTest, ImportAppendsTheFilesInTheOrderChosen)
{
    OpenLoaded(dest);
    const std::string first = dir.file("first.blk");
    const std::string second = dir.file("second.blk");
    WriteAll(first, BlockBytes(MakeBlock("FIRST", 0, 70)));
    WriteAll(second, BlockBytes(MakeBlock("SECOND", 1, 90)));
    // The files are given as second, then first, so an import that sorted them by name would put
    // them in the wrong order.
    entryDialog.openChoices.push_back({second, first});
    Choose("slist2", "importEntries");

    ASSERT_EQ(entryDialog.requests.size(), 1u);
    EXPECT_EQ(entryDialog.requests[0].title, kImportTitle);
    EXPECT_EQ(entryDialog.requests[0].filter, kBlockFileFilter);
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "THREE", "SECOND", "FIRST"}));
    // Slots count from 0, so slot 3 is the first one after the three entries already there.
    // Comparing the record checks more than the title in the list.
    EXPECT_EQ(window->table().slot(Pane::Destination, 3), MakeBlock("SECOND", 1, 90));
    EXPECT_EQ(Selected("slist2"), -1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Imported 2 entries into the Destination.");
}

TEST_F(MenuTest, CtrlIImportsIntoTheDestination)
{
    OpenLoaded(dest);
    const std::string file = dir.file("one.blk");
    WriteAll(file, BlockBytes(MakeBlock("KEYED", 0, 10)));
    entryDialog.openChoices.push_back({file});
    QTest::keyClick(Find<QListWidget>("slist2"), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(Line("slist2", 3), "KEYED");
}

TEST_F(MenuTest, ExportThenImportGiveWhatTheCommandLinesExportAndImportGive)
{
    OpenLoaded(dest);
    ClickLine("slist1", 2);
    const std::string windowBlock = dir.file("window.blk");
    entryDialog.saveChoices.push_back(windowBlock);
    Choose("slist1", "exportEntry");
    const std::string cliBlock = dir.file("cli.blk");
    ASSERT_EQ(RunCli({"export", src, "3", cliBlock}), 0);
    EXPECT_EQ(ReadAll(windowBlock), ReadAll(cliBlock));

    const std::string cliImage = dir.file("cli.sav");
    // The program works on its own copy, taken before the window saves over dest, so both imports
    // start from the same image.
    std::filesystem::copy_file(dest, cliImage);
    entryDialog.openChoices.push_back({windowBlock});
    Choose("slist2", "importEntries");
    messages.answers.push_back(Answer::Yes); // the file exists
    // Command7 writes the destination list to its file, which is what makes the comparison of the
    // two images possible.
    Click("Command7");
    ASSERT_EQ(RunCli({"import", cliImage, cliBlock}), 0);
    EXPECT_EQ(ReadAll(dest), ReadAll(cliImage));
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "THREE", "Be/ta"}));
}

struct BadImportCase
{
    const char* name;
    // The number of entries to fill the destination with before the import.
    int destEntries; // 0 keeps kDest
    // A plain function pointer, which lambdas without captures convert to. It gets the path of the
    // source image, so that a case can build its bad file out of a real image.
    std::vector<std::uint8_t> (*bytes)(const std::string& imagePath);
    // A fragment the message must contain; the name of the file at fault is checked separately.
    const char* says;
};

// Gives a valid block of 48 + 20 = 68 bytes. The unused parameter makes it fit the function
// pointer in BadImportCase.
std::vector<std::uint8_t> GoodBlock(const std::string&)
{
    return BlockBytes(MakeBlock("GOOD", 0, 20));
}

const BadImportCase kBadImports[] = {
    {"Empty", 0, [](const std::string&) { return std::vector<std::uint8_t>{}; }, "it is empty"},
    {"TooShort", 0, [](const std::string&) { return std::vector<std::uint8_t>(20, 7); },
     "fewer than a block's 48-byte header"},
    {"LongerThanItsHeadersSize", 0,
     [](const std::string& image)
     {
         // One byte more than the header accounts for: the size says 68 and the file holds 69.
         std::vector<std::uint8_t> b = GoodBlock(image);
         b.push_back(0);
         return b;
     },
     "gives a size of 68 bytes but the file holds 69"},
    {"HeaderAlone", 0, [](const std::string&) { return BlockBytes(MakeBlock("BARE", 0, 0)); },
     "an image's chain of blocks would end at it"},
    {"Cfg", 0, [](const std::string&) { return BlockBytes(MakeBlock("CFG", 2, 30)); }, kCfgMessage},
    {"AnImage", 0, [](const std::string& image) { return ReadAll(image); },
     "a whole image, not one block"},
    {"OverFortyEntries", 39, GoodBlock, kLimitMessage},
};

class BadImportTest : public MenuTest, public ::testing::WithParamInterface<BadImportCase>
{
};

TEST_P(BadImportTest, IsRefusedByNameAndChangesNothing)
{
    const BadImportCase& c = GetParam();
    // Has to happen before the window loads the image, since it replaces the one SetUp() wrote. In
    // the limit case both files are valid blocks: 39 entries and the first make 40, which still
    // fits, and the second would be the 41st. That is why the second is the one named.
    if (c.destEntries > 0)
    {
        std::vector<SlotRecord> full;
        for (int i = 0; i < c.destEntries; ++i)
            full.push_back(MakeBlock("D" + std::to_string(i), 1, 8));
        WriteImage(dest, full);
    }
    OpenLoaded(dest);
    const Texts before = Lines("slist2");
    const QString statsBefore = Stats();
    const std::string good = dir.file("good.blk");
    const std::string bad = dir.file("bad.blk");
    WriteAll(good, GoodBlock(src));
    WriteAll(bad, c.bytes(src));
    // The good file comes first, so an import that added entries as it read them would already
    // have changed the list when it met the bad one.
    entryDialog.openChoices.push_back({good, bad});
    Choose("slist2", "importEntries");

    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string& text = messages.shown[0].text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_NE(text.find(Quoted(bad)), std::string::npos) << text;
    EXPECT_EQ(Lines("slist2"), before) << "all of them or none";
    // The statistics must stay as they were too, so that entries refused are not counted anywhere
    // in the window's totals.
    EXPECT_EQ(Stats(), statsBefore);
}

INSTANTIATE_TEST_SUITE_P(Import, BadImportTest, ::testing::ValuesIn(kBadImports), CaseName());

} // namespace
} // namespace tarnwick::test
