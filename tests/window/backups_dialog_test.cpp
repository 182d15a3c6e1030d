/*
 * Drives the backups dialog through the real window and real files. Most tests first call
 * MakeTwoBackups, which saves twice through the window, then use InDialog to open the dialog by
 * its key and work in it while it is modal. Listed reads the backup folder on its own, which gives
 * the tests something to compare the dialog's rows with. After the dialog closes, a test looks at
 * the Destination list, the messages shown and the bytes of the image. Cases that differ in one
 * circumstance are rows of a table, named by their name field.
 */
#include "window/window_fixture.h"

#include "display/listing.h"
#include "display/messages.h"
#include "image/backups.h"
#include "io/file_system.h"
#include "support/env_guard.h"
#include "support/table_cases.h"
#include "window/backup_listing.h"
#include "window/sample_images.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace tarnwick::test
{
namespace
{

using Texts = std::vector<std::string>;

const std::vector<SlotRecord> kFirst = {MakeBlock("A", 0, 100), MakeBlock("B", 1, 200)};
const std::vector<SlotRecord> kSecond = {MakeBlock("B", 1, 200)};

// A row's time as the dialog shows it: two backups of one second say
// which came first.
std::string When(const std::vector<Backup>& two, std::size_t i)
{
    // The list is newest first, so index 0 is the later of the two and reads "2nd of 2". Two quick
    // saves often fall in one second, and then the time alone would not tell them apart.
    std::string when = LocalTimeText(two[i].time);
    if (two[0].time == two[1].time)
        when += i == 0 ? " (2nd of 2 that second)" : " (1st of 2 that second)";
    return when;
}

class BackupsDialogTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        image = dir.file("card.sav");
    }

    // Two saves over the image: backup 2 holds kFirst, backup 1 kSecond,
    // and the image is empty.
    void MakeTwoBackups()
    {
        // The image goes to disk before the window opens with its path, so that the first save has
        // a file to replace.
        WriteImage(image, kFirst);
        PresetPaths("", image);
        Open();
        Click("Command6");
        // Round one turns A, B into B and keeps the old A, B; round two turns B into nothing and
        // keeps B. The answer is queued before the save is clicked, because the question comes up
        // during that click.
        for (int i = 0; i < 2; ++i)
        {
            ClickLine("slist2", 0);
            Click("Command8");
            messages.answers.push_back(Answer::Yes);
            Click("Command7");
        }
        // Drops the questions of these two saves, so that tests can check for an empty list or
        // read shown[0] as their own first message.
        messages.shown.clear();
        ASSERT_EQ(BackupNames().size(), 2u);
    }

    // Opens the dialog by its key and runs act in it.
    void InDialog(const std::function<void(QDialog&)>& act)
    {
        // Shows that the dialog did open. Without it, a key that did nothing would skip every
        // check inside act and the test would still pass.
        bool ran = false;
        // Set up before the key is pressed, since the dialog is modal and act has to run while it
        // is open.
        WhenModal(
            [&](QDialog& box)
            {
                ran = true;
                act(box);
            });
        QTest::keyClick(Find<QListWidget>("slist2"), Qt::Key_B, Qt::ControlModifier);
        EXPECT_TRUE(ran);
    }

    // One string for each item, not for each visible line: a row of backupList can hold a line
    // break.
    static std::vector<std::string> LinesOf(const QListWidget& list)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < list.count(); ++i)
            lines.push_back(list.item(i)->text().toStdString());
        return lines;
    }

    // The name must be that of a QListWidget in the box, as the pointer found is dereferenced at
    // once.
    static QListWidget& Child(QDialog& box, const char* name)
    {
        return *box.findChild<QListWidget*>(QString::fromUtf8(name));
    }

    // Reads the folder afresh at each call, so the indexes move when a save adds a backup: what
    // was 1 becomes 2.
    std::vector<Backup> Listed() const
    {
        return ListBackups(image, BackupPlace{Backups(), RealFileSystem(), nullptr}).backups;
    }

    // SetUp gives only the path; the file is not there until a test writes it.
    std::string image;
};

// The expected rows are built from the same blocks the image was made of, with the free space
// computed instead of written out. Each backup is compared with what followed it: the newer one,
// B, with the now empty image, and the older one, A and B, with the newer, so only A is reported
// there.
TEST_F(BackupsDialogTest, ListsTheBackupsNewestFirstWithTimeEntriesAndFreeSpace)
{
    MakeTwoBackups();
    const std::vector<Backup> backups = Listed();
    // Stops here unless there are two, since When and the lines below read both indexes.
    ASSERT_EQ(backups.size(), 2u);
    // first and second follow the order of saving, while backups runs the other way: first belongs
    // to backups[1] and second to backups[0].
    SlotTable first;
    first.pane(Pane::Destination) = PaneOf(kFirst);
    SlotTable second;
    second.pane(Pane::Destination) = PaneOf(kSecond);

    InDialog(
        [&](QDialog& box)
        {
            EXPECT_TRUE(box.isModal());
            EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("backupsHeading"))->text(),
                      QString::fromStdString("Backups of " + Quoted(image) + ", newest first:"));
            EXPECT_EQ(LinesOf(Child(box, "backupList")),
                      (Texts{When(backups, 0) + ", 1 entry, " +
                                 std::to_string(ComputeDestStats(second).freeBytes) +
                                 " bytes free\nAgainst the image now: holds \"B\", removed later",
                             When(backups, 1) + ", 2 entries, " +
                                 std::to_string(ComputeDestStats(first).freeBytes) +
                                 " bytes free\nAgainst the next backup: holds \"A\", removed "
                                 "later"}));
            // The newest is chosen and shown as the Destination list would,
            // with play times.
            EXPECT_EQ(LinesOf(Child(box, "backupEntries")), (Texts{"B  00:00:00"}));
            // The label breaks its lines with a bare newline where DestStatsText gives CR LF, so
            // the expected text is converted before comparing.
            EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("backupStats"))->text(),
                      QString::fromStdString(DestStatsText(second))
                          .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

            // Chosen by the keyboard, the older one shows its entries.
            QTest::keyClick(&Child(box, "backupList"), Qt::Key_Down);
            EXPECT_EQ(LinesOf(Child(box, "backupEntries")), (Texts{"A  00:00:00", "B  00:00:00"}));
        });
    EXPECT_TRUE(Lines("slist2").empty()) << "closing loads nothing";
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BackupsDialogTest, LocalTimeFollowsTheTimeZone)
{
    {
        // A POSIX zone counts its offset westward, so "UTC-2" lies two hours east of UTC and time
        // 0 reads 02:00:00. The C library takes up the changed variable at tzset.
        const EnvGuard zone("TZ", "UTC-2");
        tzset();
        EXPECT_EQ(LocalTimeText(0), "1970-01-01 02:00:00");
    }
    // Runs after the guard's block has ended, so that later tests do not go on with this zone.
    tzset();
}

// The name becomes part of the test's name, so in each table it must be unique and made of
// letters, digits or underscores.
struct LoadCase
{
    const char* name;
    bool byKeyboard; // Down to the older backup, Enter on it
};

// Joins the dialog's helpers with GetParam; the other parameterised fixtures below are built the
// same way.
class LoadBackupTest : public BackupsDialogTest, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(LoadBackupTest, LoadingABackupAndSavingPutsItBackByteForByte)
{
    MakeTwoBackups();
    // The bytes are taken now because the save at the end adds a third backup, after which index 1
    // is another file.
    const std::vector<std::uint8_t> older = ReadAll(Listed()[1].path);
    InDialog(
        [&](QDialog& box)
        {
            QListWidget& list = Child(box, "backupList");
            if (GetParam().byKeyboard)
            {
                // Row 0 is chosen when the dialog opens, so one Down reaches the older backup.
                QTest::keyClick(&list, Qt::Key_Down);
                QTest::keyClick(&list, Qt::Key_Return);
            }
            else
            {
                list.setCurrentRow(1);
                QTest::mouseClick(box.findChild<QPushButton*>(QStringLiteral("loadAsDestination")),
                                  Qt::LeftButton);
            }
            EXPECT_FALSE(box.isVisible());
        });
    EXPECT_EQ(Lines("slist2"), (Texts{"A", "B"}));
    EXPECT_EQ(BoxText("tDest"), image) << "the path box keeps the image's path";
    EXPECT_NE(ReadAll(image), older) << "the dialog writes nothing";

    messages.answers.push_back(Answer::Yes);
    Click("Command7");
    EXPECT_EQ(ReadAll(image), older);
    // The third is the empty image that this save replaced.
    EXPECT_EQ(Listed().size(), 3u) << "what the save replaced is kept too";
}

struct ChangeCase
{
    const char* name;
    bool afterTheLoad; // the emulator saves after the backup is loaded, else before
};

class ChangedImageTest : public BackupsDialogTest, public ::testing::WithParamInterface<ChangeCase>
{
};

// The state to compare with is taken when the backup is loaded. A change made before that is part
// of it and brings no question about a change; one made after it does. Both cases must still ask
// something, and No must leave the emulator's bytes in place.
TEST_P(ChangedImageTest, SaveComparesTheImageWithWhatItWasWhenTheBackupWasLoaded)
{
    const bool after = GetParam().afterTheLoad;
    MakeTwoBackups();
    // Writes the file directly, past the window, as another program would.
    const auto emulatorSaves = [this] { WriteImage(image, {MakeBlock("NEWER", 1, 64)}); };
    if (!after)
        emulatorSaves();
    InDialog(
        [&](QDialog& box)
        {
            Child(box, "backupList").setCurrentRow(1);
            QTest::mouseClick(box.findChild<QPushButton*>(QStringLiteral("loadAsDestination")),
                              Qt::LeftButton);
        });
    if (after)
        emulatorSaves();
    // Read once the emulator has saved in either case, so that the last check covers both.
    const std::vector<std::uint8_t> newer = ReadAll(image);
    Click("Command7"); // every question answered No
    ASSERT_FALSE(messages.shown.empty());
    // Only the first message is searched, so the question about the change has to come before any
    // other.
    const bool asked =
        messages.shown[0].text.find("has changed on disk since it was loaded") != std::string::npos;
    EXPECT_EQ(asked, after) << messages.shown[0].text;
    EXPECT_EQ(ReadAll(image), newer) << "No writes nothing";
}

struct GoneCase
{
    const char* name;
    bool rewritten; // another file under the backup's name, else none
};

class BackupGoneTest : public BackupsDialogTest, public ::testing::WithParamInterface<GoneCase>
{
};

// The dialog holds what it listed, so a backup pruned or changed while it is
// open still goes back as the user saw it.
TEST_P(BackupGoneTest, WhatTheDialogShowedIsWhatGoesBack)
{
    MakeTwoBackups();
    const Backup older = Listed()[1];
    // Read before the dialog opens, since the file itself is about to be removed or overwritten.
    const std::vector<std::uint8_t> shown = ReadAll(older.path);
    InDialog(
        [&](QDialog& box)
        {
            // Done while the dialog is open and before row 1 is chosen for the first time, so
            // neither choosing nor loading it can rely on the file still being as listed.
            if (GetParam().rewritten)
                WriteImage(older.path, {MakeBlock("OTHER", 1, 64)});
            else
                std::filesystem::remove(older.path);
            Child(box, "backupList").setCurrentRow(1);
            QTest::mouseClick(box.findChild<QPushButton*>(QStringLiteral("loadAsDestination")),
                              Qt::LeftButton);
        });
    EXPECT_EQ(Lines("slist2"), (Texts{"A", "B"}));
    messages.answers.push_back(Answer::Yes);
    Click("Command7");
    EXPECT_EQ(ReadAll(image), shown);
}

const GoneCase kGone[] = {{"Removed", false}, {"Rewritten", true}};

INSTANTIATE_TEST_SUITE_P(Backups, BackupGoneTest, ::testing::ValuesIn(kGone), CaseName());

TEST_F(BackupsDialogTest, LoadingOverUnsavedEditsAsksFirst)
{
    MakeTwoBackups();
    // Loads one row with one answer ready and checks whether the dialog closed. The answers are
    // assigned, not appended, so one left over from a call that asked nothing cannot serve the
    // next.
    const auto loadRow = [this](int row, Answer answer, bool closes)
    {
        messages.answers = {answer};
        InDialog(
            [&](QDialog& box)
            {
                Child(box, "backupList").setCurrentRow(row);
                QTest::mouseClick(box.findChild<QPushButton*>(QStringLiteral("loadAsDestination")),
                                  Qt::LeftButton);
                EXPECT_EQ(box.isVisible(), !closes);
            });
    };
    // The image was just saved, so no question comes and the Cancel goes unused.
    loadRow(1, Answer::Cancel, true);
    EXPECT_TRUE(messages.shown.empty()) << "nothing unsaved yet";
    EXPECT_EQ(Lines("slist2"), (Texts{"A", "B"}));
    EXPECT_TRUE(window->isWindowModified()) << "the backup is not in the image yet";

    // The backup loaded before now counts as an unsaved edit, so the same answer is used this time
    // and stops the load.
    loadRow(0, Answer::Cancel, false);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, UnsavedEditsQuestion(image));
    EXPECT_EQ(Lines("slist2"), (Texts{"A", "B"})) << "Cancel keeps the dialog and the edits";

    // Discard gives up A, B for the newer backup's B, which still differs from the empty image, so
    // the window stays modified.
    loadRow(0, Answer::Discard, true);
    EXPECT_EQ(Lines("slist2"), (Texts{"B"}));
    EXPECT_TRUE(window->isWindowModified());
}

const ChangeCase kChanges[] = {{"BeforeTheLoadIsNotAsked", false}, {"AfterTheLoadIsAsked", true}};

INSTANTIATE_TEST_SUITE_P(Backups, ChangedImageTest, ::testing::ValuesIn(kChanges), CaseName());

const LoadCase kLoads[] = {{"ByTheButton", false}, {"ByEnterOnTheLine", true}};

INSTANTIATE_TEST_SUITE_P(Backups, LoadBackupTest, ::testing::ValuesIn(kLoads), CaseName());

TEST_F(BackupsDialogTest, ABackupThatIsNotAWholeImageIsMarkedAndCannotBeLoaded)
{
    MakeTwoBackups();
    const std::vector<Backup> backups = Listed();
    // Cuts the newest backup short, which is the row chosen when the dialog opens.
    std::filesystem::resize_file(backups[0].path, 1000);
    // Where files keep no notes (Windows) no record was kept to tell the change.
    std::string record;
    // Asks for the record itself instead of testing for a system, so the expected text follows
    // what this disk could keep.
    const bool recorded = RealFileSystem().ReadFolderNote(backups[0].path, record) == 0;
    InDialog(
        [&](QDialog& box)
        {
            EXPECT_EQ(LinesOf(Child(box, "backupList"))[0],
                      When(backups, 0) + (recorded ? ", changed since it was kept" : "") +
                          ", not a whole image (it is 1000 bytes long, not 65536), cannot be "
                          "loaded");
            EXPECT_TRUE(LinesOf(Child(box, "backupEntries")).empty());
            auto* load = box.findChild<QPushButton*>(QStringLiteral("loadAsDestination"));
            EXPECT_FALSE(load->isEnabled());
            // Moving to the whole backup and back shows that the button follows the chosen row,
            // and leaves the damaged one chosen for the Enter below.
            Child(box, "backupList").setCurrentRow(1);
            EXPECT_TRUE(load->isEnabled());
            Child(box, "backupList").setCurrentRow(0);
            // Enter on the line does not load it either.
            QTest::keyClick(&Child(box, "backupList"), Qt::Key_Return);
            EXPECT_TRUE(box.isVisible());
        });
    EXPECT_TRUE(Lines("slist2").empty());
}

// The flags pick the message: an unreadable folder gives its own text alone, while the other cases
// share one text that may name folders elsewhere.
struct EmptyCase
{
    const char* name;
    bool folderIsAFile;
    // Another card.sav, which holds other bytes, has a backup: a moved image
    // is told where the backups of its old path are.
    bool sameNameElsewhere;
};

class NoBackupsTest : public BackupsDialogTest, public ::testing::WithParamInterface<EmptyCase>
{
};

TEST_P(NoBackupsTest, TheDialogSaysWhyItListsNone)
{
    const EmptyCase& c = GetParam();
    if (c.folderIsAFile)
    {
        BlockBackups("not a folder");
    }
    // Stays empty unless the other image gets a backup, and is then the folder the message must
    // name.
    std::vector<std::string> elsewhere;
    if (c.sameNameElsewhere)
    {
        const std::string other = dir.file("old/card.sav");
        std::filesystem::create_directories(dir.file("old"));
        WriteImage(other, kSecond);
        const BackupPlace place{Backups(), RealFileSystem(), nullptr};
        // Made by a direct call, not by a save in the window, so the image under test has no
        // backup of its own.
        ASSERT_EQ(BackUp(other, ReadOnDisk(other, RealFileSystem()), place).status,
                  BackupStatus::Made);
        elsewhere.push_back(ImageBackupFolder(other, place));
    }
    WriteImage(image, kFirst);
    PresetPaths("", image);
    Open();
    const std::string folder = Backups();
    InDialog(
        [&](QDialog& box)
        {
            // ENOTDIR is the error for a file standing where a folder is expected. The sentence
            // about each save follows only when the folder could be read.
            const std::string expected = c.folderIsAFile
                                             ? BackupFolderUnreadableMessage(folder, ENOTDIR)
                                             : NoBackupsMessage(image, folder, elsewhere) +
                                                   " Each save keeps the file it replaces there.";
            EXPECT_EQ(
                box.findChild<QLabel*>(QStringLiteral("backupsHeading"))->text().toStdString(),
                expected);
            EXPECT_EQ(Child(box, "backupList").count(), 0);
            EXPECT_FALSE(
                box.findChild<QPushButton*>(QStringLiteral("loadAsDestination"))->isEnabled());
            QTest::keyClick(&box, Qt::Key_Escape);
            EXPECT_FALSE(box.isVisible());
        });
}

const EmptyCase kEmpty[] = {{"NoneYet", false, false},
                            {"FolderCannotBeRead", true, false},
                            {"OnlyAFileOfTheSameNameElsewhereHasSome", false, true}};

INSTANTIATE_TEST_SUITE_P(Backups, NoBackupsTest, ::testing::ValuesIn(kEmpty), CaseName());

TEST_F(BackupsDialogTest, EveryControlHasANameForAScreenReader)
{
    MakeTwoBackups();
    InDialog(
        [&](QDialog& box)
        {
            for (const char* name : {"backupList", "backupEntries"})
            {
                QAccessibleInterface* list = QAccessible::queryAccessibleInterface(
                    box.findChild<QWidget*>(QString::fromUtf8(name)));
                // Checked first because the next line calls through the pointer.
                ASSERT_NE(list, nullptr) << name;
                EXPECT_FALSE(list->text(QAccessible::Name).isEmpty()) << name;
            }
            // Goes by type, not by name, so a button added to the dialog later is checked as well.
            for (QPushButton* button : box.findChildren<QPushButton*>())
                EXPECT_FALSE(QAccessible::queryAccessibleInterface(button)
                                 ->text(QAccessible::Name)
                                 .isEmpty());
            // The list has the focus from the start, so the arrow keys choose a backup without a
            // Tab or a click first.
            EXPECT_EQ(box.focusWidget(), &Child(box, "backupList"));
        });
}

} // namespace
} // namespace tarnwick::test
