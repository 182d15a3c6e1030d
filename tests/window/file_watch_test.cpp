// The window keeping up with its files: what it does when the emulator or a
// script changes an image it shows.
#include "window/file_watch.h"

#include "support/failing_file_system.h"
#include "support/platform.h"
#include "support/table_cases.h"
#include "window/sample_images.h"
#include "window/window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>

namespace tarnwick::test
{
namespace
{

using tarnwick::test::PrintTo;
using Texts = std::vector<std::string>;

const std::vector<SlotRecord> kSource = {MakeBlock("ALPHA", 0, 300), MakeBlock("BETA", 1, 200)};
const std::vector<SlotRecord> kDest = {MakeBlock("ONE", 1, 100), MakeBlock("TWO", 0, 50)};
// What the emulator wrote: a new save in front, TWO saved again with new bytes.
const std::vector<SlotRecord> kDestNow = {MakeBlock("NEW", 1, 80), MakeBlock("ONE", 1, 100),
                                          MakeBlock("TWO", 0, 60, 900)};

// How the file changes behind the window's back.
enum class Change
{
    InPlace,  // rewritten in the same file
    ByRename, // a new file renamed over it, as the emulator and our saves do
};

// An in-place rewrite keeps the same file under the name. A rename leaves a different file there,
// so a watch tied to the old one would go quiet after the first replace. The new file is written
// next to the target, so the rename stays inside one folder; it also works when path has been
// deleted and brings the name back.
void Rewrite(const std::string& path, const std::vector<SlotRecord>& entries, Change how)
{
    if (how == Change::InPlace)
    {
        WriteImage(path, entries);
        return;
    }
    const std::string fresh = path + ".new";
    WriteImage(fresh, entries);
    std::filesystem::rename(fresh, path);
}

// Starts each test with both images on disk and loaded: slist1 shows src, slist2 shows dst, and
// neither has edits. Derived fixtures that need other paths or another file system must set them
// before calling this SetUp, since it writes the files and opens the window.
class WatchTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        WriteImage(src, kSource);
        WriteImage(dst, kDest);
        PresetPaths(src, dst);
        Open();
        // Command1 reads the source path into slist1, Command6 the destination path into slist2.
        // Both files have to exist by now, so the images are written first.
        Click("Command1");
        Click("Command6");
    }
    // Lets the window see changes for up to a second, until done holds.
    bool Within1s(const std::function<bool()>& done) { return QTest::qWaitFor(done, 1000); }
    // Gives the text of the note under a list, or an empty string while the label is hidden. Text
    // left in a hidden label therefore counts as no note. The label's name is the list's name plus
    // "Notice", as in "slist2Notice".
    std::string Notice(const char* list) const
    {
        return Find<QLabel>((std::string(list) + "Notice").c_str())->isVisible()
                   ? Find<QLabel>((std::string(list) + "Notice").c_str())->text().toStdString()
                   : std::string();
    }

    // Default paths, set when the fixture is constructed and so before any SetUp runs; a derived
    // SetUp can still replace them.
    std::string src = dir.file("a.sav");
    std::string dst = dir.file("b.sav");
};

// One way for one pane's file to change. source picks the pane: true for slist1 and src, false for
// slist2 and dst. With file left null, the fixture's own name is used and the notice is expected
// to show it unchanged.
struct ReloadCase
{
    const char* name;
    Change how;
    bool source;
    const char* file = nullptr;  // the watched file's name, when not the fixture's
    const char* shown = nullptr; // and as the notice names it
};

const ReloadCase kReloads[] = {
    {"DestinationRewrittenInPlace", Change::InPlace, false},
    {"DestinationReplacedByRename", Change::ByRename, false},
    {"SourceRewrittenInPlace", Change::InPlace, true},
    {"SourceReplacedByRename", Change::ByRename, true},
    // A name that is not UTF-8 is watched by its bytes.
    {"NotUtf8NameRewrittenInPlace", Change::InPlace, false, "Caf\xe9.sav", "Caf\\xE9.sav"},
    {"NotUtf8NameReplacedByRename", Change::ByRename, true, "Caf\xe9.sav", "Caf\\xE9.sav"},
};

class ReloadTest : public WatchTest, public ::testing::WithParamInterface<ReloadCase>
{
  protected:
    void SetUp() override
    {
        // The path is swapped before WatchTest::SetUp, which writes the image and opens the window
        // on whatever src and dst hold then. The skip returns from here, so on Windows neither the
        // image nor the window is made.
        if (const ReloadCase& c = GetParam(); c.file != nullptr)
        {
            if (kWindows)
                GTEST_SKIP() << kNoRawNames;
            (c.source ? src : dst) = dir.file(c.file);
        }
        WatchTest::SetUp();
    }
};

TEST_P(ReloadTest, PaneWithoutEditsIsReadAgainEachTimeAndSaysSo)
{
    const ReloadCase& c = GetParam();
    const char* list = c.source ? "slist1" : "slist2";
    const std::string& path = c.source ? src : dst;
    ClickLine(list, 1);
    const std::string kept = Line(list, 1);

    // Twice: the watch must follow the file after the first replace too.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<SlotRecord> now = kDestNow;
        now.push_back(MakeBlock("ROUND" + std::to_string(round), 1, 10));
        now.insert(now.end(), kSource.begin(), kSource.end());
        Rewrite(path, now, c.how);
        const std::string mark = "ROUND" + std::to_string(round);
        ASSERT_TRUE(Within1s([&] { return Line(list, 3) == mark; })) << Line(list, 3);
        EXPECT_EQ(Lines(list).size(), now.size());
        const std::string name =
            c.shown != nullptr ? c.shown : std::filesystem::path(path).filename().string();
        EXPECT_EQ(Notice(list), "\"" + name + "\" changed on disk and was read again.");
    }
    // The selected entry is still there, one line further down.
    const int at = c.source ? 5 : 2;
    EXPECT_EQ(Selected(list), at);
    EXPECT_EQ(Line(list, at), kept);
    EXPECT_EQ(Line(c.source ? "List2" : "List3", 0), "Title: " + kept);
    // Reading the file again is not an edit, and it is announced by the note alone, with no
    // message box.
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, ReloadTest, ::testing::ValuesIn(kReloads), CaseName());

TEST_F(WatchTest, EntryWrittenAgainKeepsItsSelectionAndShowsItsNewDetails)
{
    ClickLine("slist2", 1);
    const std::string sizeBefore = Line("List3", 2);
    Rewrite(dst, kDestNow, Change::ByRename);
    ASSERT_TRUE(Within1s([&] { return Lines("slist2").size() == 3; }));
    EXPECT_EQ(Selected("slist2"), 2);
    EXPECT_EQ(Line("List3", 0), "Title: TWO");
    EXPECT_NE(Line("List3", 2), sizeBefore) << "the details show the entry as it is now";
}

TEST_F(WatchTest, SameBytesWrittenAgainChangeNothing)
{
    ClickLine("slist2", 0);
    Rewrite(dst, kDest, Change::ByRename);
    // Nothing should happen here, so there is no condition to wait for. The wait is a fixed time,
    // longer than two settle periods, to give a wrong reload the chance to appear before the
    // checks.
    QTest::qWait(2 * kSettleMilliseconds + 100);
    EXPECT_EQ(Notice("slist2"), "");
    EXPECT_EQ(Selected("slist2"), 0);
}

TEST_F(WatchTest, DestinationWithUnsavedEditsIsKeptAndSaveAsksAboutTheFile)
{
    // Command3 adds the selected source entry to the destination list, which makes ONE, TWO,
    // ALPHA. That unsaved ALPHA is what must keep the pane from being read again.
    ClickLine("slist1", 0);
    Click("Command3");
    ASSERT_TRUE(window->isWindowModified());
    Rewrite(dst, kDestNow, Change::ByRename);
    ASSERT_TRUE(Within1s([&] { return !Notice("slist2").empty(); }));
    EXPECT_EQ(Notice("slist2"), "\"b.sav\" changed on disk. Your edits are kept; Save asks "
                                "before it replaces the file.");
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "ALPHA"}));
    EXPECT_TRUE(window->isWindowModified());

    // Answering No leaves the file as the outside writer left it. The answer has to be queued
    // before the click that brings up the question.
    messages.answers = {Answer::No};
    Click("Command7");
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.shown[0].text.find("has changed on disk since it was loaded"),
              std::string::npos)
        << messages.shown[0].text;
    // Compared byte for byte with a fresh image of the same entries. The lambda writes that image
    // under another name and returns its path for ReadAll.
    EXPECT_EQ(ReadAll(dst), ReadAll(
                                [&]
                                {
                                    const std::string expected = dir.file("expected.sav");
                                    WriteImage(expected, kDestNow);
                                    return expected;
                                }()));
}

TEST_F(WatchTest, NoteOfTheChangeAndTheRepeatNoteStackWithoutCoveringEachOther)
{
    ClickLine("slist1", 0);
    Click("Command3");
    Rewrite(dst, kDestNow, Change::ByRename);
    ASSERT_TRUE(Within1s([&] { return !Notice("slist2").empty(); }));
    ClickLine("slist1", 0);
    Click("Command3"); // a second "ALPHA": the repeat note
    const auto* list = Find<QListWidget>("slist2");
    const auto* notice = Find<QLabel>("slist2Notice");
    const auto* repeat = Find<QWidget>("slist2Repeat");
    ASSERT_TRUE(notice->isVisible());
    ASSERT_TRUE(repeat->isVisible());
    EXPECT_FALSE(notice->geometry().intersects(repeat->geometry()))
        << "notice " << notice->geometry().top() << "+" << notice->height() << ", repeat "
        << repeat->geometry().top() << "+" << repeat->height();
    // An empty rectangle intersects nothing, so a note squeezed to no height would pass the check
    // above. These two rule that out.
    EXPECT_GT(notice->height(), 0);
    EXPECT_GT(repeat->height(), 0);
    const QRect lines = list->viewport()->geometry();
    // The braced list needs a single element type, so the label pointer is cast to its base class.
    // geometry() is relative to the parent widget, and bottom() is the last row inside the
    // rectangle, so a note directly below the lines has a top one greater than lines.bottom().
    for (const QWidget* note : {static_cast<const QWidget*>(notice), repeat})
    {
        EXPECT_GT(note->geometry().top(), lines.bottom()) << "below the lines";
        EXPECT_LE(note->geometry().bottom(), list->contentsRect().bottom()) << "within the frame";
    }
}

TEST_F(WatchTest, MergeTakesTheFileAsItIsAndItsNoteIsPast)
{
    ClickLine("slist1", 0);
    Click("Command3");
    Rewrite(dst, kDestNow, Change::ByRename);
    ASSERT_TRUE(Within1s([&] { return !Notice("slist2").empty(); }));

    // The merge gives the file's three entries in the file's order, followed by the ALPHA added
    // here.
    messages.answers = {Answer::Merge, Answer::Ok};
    Click("Command7");
    EXPECT_EQ(Lines("slist2"), (Texts{"NEW", "ONE", "TWO", "ALPHA"}));
    EXPECT_EQ(Notice("slist2"), "") << "Save no longer asks about that change";

    // The file changes once more: said again.
    Rewrite(dst, kDest, Change::ByRename);
    // This wait proves something only because the note was found empty just before; an old note
    // would satisfy it at once.
    EXPECT_TRUE(Within1s([&] { return !Notice("slist2").empty(); }));
}

TEST_F(WatchTest, OwnSaveIsNoOutsideChangeAndTheWatchGoesOnAfterIt)
{
    ClickLine("slist1", 0);
    Click("Command3");
    messages.answers = {Answer::Yes, Answer::Yes, Answer::Yes};
    Click("Command7");
    ASSERT_FALSE(window->isWindowModified());
    // A fixed wait again, long enough for the window's own save to be mistaken for an outside
    // change if it were going to be.
    QTest::qWait(2 * kSettleMilliseconds + 100);
    EXPECT_EQ(Notice("slist2"), "");
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO", "ALPHA"}));

    Rewrite(dst, kDestNow, Change::ByRename);
    // The saved pane has no edits left, so it takes the outside file as it is. ALPHA goes, because
    // kDestNow does not have it.
    EXPECT_TRUE(Within1s([&] { return Lines("slist2") == Texts{"NEW", "ONE", "TWO"}; }));
}

// The Source shows the file a save replaces: the save is an outside change to
// it, and the watch renewed after the save must not swallow it.
TEST_F(WatchTest, SourceOfTheFileSavedIsReadAgain)
{
    // Points the source at b.sav as well, so both panes show one file. Command8 then takes ONE out
    // of the destination, and after the save the source must come down to TWO by itself.
    dialog.choices = {dst};
    Click("Command2");
    Click("Command1");
    ASSERT_EQ(Lines("slist1"), (Texts{"ONE", "TWO"}));
    ClickLine("slist2", 0);
    Click("Command8");
    messages.answers = {Answer::Yes};
    Click("Command7");
    ASSERT_FALSE(window->isWindowModified());
    EXPECT_TRUE(Within1s([&] { return Lines("slist1") == Texts{"TWO"}; }))
        << Lines("slist1").size();
    // The pane that did the saving must not report its own write, even though the other pane
    // reacts to it.
    EXPECT_EQ(Notice("slist2"), "");
}

TEST_F(WatchTest, DeletedDestinationKeepsItsListUntilTheFileIsBack)
{
    std::filesystem::remove(dst);
    ASSERT_TRUE(Within1s([&] { return !Notice("slist2").empty(); }));
    EXPECT_EQ(Notice("slist2"), "\"b.sav\" is no longer on disk. The list shows what was read.");
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO"}));
    EXPECT_TRUE(messages.shown.empty());

    // The pane still has no edits, so the file's return is enough to load it, with no click.
    Rewrite(dst, kDestNow, Change::ByRename);
    ASSERT_TRUE(Within1s([&] { return Lines("slist2").size() == 3; }));
    EXPECT_EQ(Lines("slist2"), (Texts{"NEW", "ONE", "TWO"}));
}

// A file and folder whose names are not UTF-8, which the watcher reaches only
// through a hold on each.
class NotUtf8WatchTest : public WatchTest
{
  protected:
    void SetUp() override
    {
        if (kWindows)
            GTEST_SKIP() << kNoRawNames;
        // The folder must exist before WatchTest::SetUp writes the image into it.
        std::filesystem::create_directory(dir.file("Sp\xe9l"));
        dst = dir.file("Sp\xe9l/Caf\xe9.sav");
        WatchTest::SetUp();
    }
};

TEST_F(NotUtf8WatchTest, FileIsFollowedThroughDeletionAndBackInItsFolder)
{
    Rewrite(dst, kDestNow, Change::InPlace);
    ASSERT_TRUE(Within1s([&] { return Lines("slist2").size() == 3; }));

    std::filesystem::remove(dst);
    // Waits for the wording, not for any note, because the reload just before has already left
    // one.
    ASSERT_TRUE(Within1s([&] { return Notice("slist2").find("no longer") != std::string::npos; }))
        << Notice("slist2");
    EXPECT_EQ(Notice("slist2"),
              "\"Caf\\xE9.sav\" is no longer on disk. The list shows what was read.");

    Rewrite(dst, kDest, Change::ByRename);
    ASSERT_TRUE(Within1s([&] { return Lines("slist2").size() == 2; }));
    // Writes in place to the file that came back by rename, to show that the new file is watched
    // and not just its arrival in the folder. The line count goes 3, 2, 3, so each step can be
    // told from the one before.
    Rewrite(dst, kDestNow, Change::InPlace);
    ASSERT_TRUE(Within1s([&] { return Lines("slist2").size() == 3; }));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(WatchTest, DestinationReplacedByAFolderIsSaidAndKept)
{
    std::filesystem::remove(dst);
    std::filesystem::create_directory(dst);
    // Between the removal and the new folder the window may already say that the file is gone, so
    // the wait is for the folder wording.
    ASSERT_TRUE(Within1s([&] { return Notice("slist2").find("folder") != std::string::npos; }))
        << Notice("slist2");
    EXPECT_EQ(
        Notice("slist2"),
        "\"b.sav\" cannot be read now: a folder has that name. The list shows what was read.");
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(WatchTest, UnreadableDestinationIsSaidAndKept)
{
    if (kWindows)
        GTEST_SKIP() << kNoUnreadableFiles;
    // Only the permissions change; name and bytes stay as they were. Opening the file then shows
    // whether the refusal holds for this user, since root can read it regardless.
    std::filesystem::permissions(dst, std::filesystem::perms::none);
    if (std::ifstream(dst).is_open())
    {
        std::filesystem::permissions(dst, std::filesystem::perms::owner_all);
        GTEST_SKIP() << "permissions do not stop this user from reading";
    }
    ASSERT_TRUE(Within1s([&] { return !Notice("slist2").empty(); }));
    EXPECT_EQ(Notice("slist2"),
              "\"b.sav\" cannot be read now: permission denied. The list shows what was read.");
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO"}));
    std::filesystem::permissions(dst, std::filesystem::perms::owner_all);
}

// The same as the system's refusal, also where the tests run as root.
class RefusedReadTest : public WatchTest
{
  protected:
    void SetUp() override
    {
        // Has to be in place before WatchTest::SetUp opens the window.
        fs = &failing;
        WatchTest::SetUp();
    }
    FailingFileSystem failing;
};

TEST_F(RefusedReadTest, DestinationThatCannotBeReadIsSaidAndKeptUntilItCanBe)
{
    // Set before the rewrite, so that the window's look at the changed file already meets the
    // error.
    failing.error = EACCES;
    failing.failAt = FileStep::Inspect;
    Rewrite(dst, kDestNow, Change::InPlace);
    ASSERT_TRUE(Within1s([&] { return !Notice("slist2").empty(); }));
    EXPECT_EQ(Notice("slist2"),
              "\"b.sav\" cannot be read now: permission denied. The list shows what was read.");
    EXPECT_EQ(Lines("slist2"), (Texts{"ONE", "TWO"}));

    failing.failAt = FileStep::None;
    // Writes the same entries as the refused attempt. They must still be loaded, because the list
    // shows kDest and the earlier contents were never read.
    Rewrite(dst, kDestNow, Change::InPlace);
    EXPECT_TRUE(Within1s([&] { return Lines("slist2") == Texts{"NEW", "ONE", "TWO"}; }));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(WatchTest, NoteHidesNoLine)
{
    std::vector<SlotRecord> many;
    // Fifteen lines are more than the list can show, so there is a scroll bar and a last line the
    // note could cover.
    for (int i = 0; i < 15; ++i)
        many.push_back(MakeBlock("L" + std::to_string(i), 1, 10));
    Rewrite(src, many, Change::ByRename);
    ASSERT_TRUE(Within1s([&] { return !Notice("slist1").empty(); }));
    auto* list = Find<QListWidget>("slist1");
    list->scrollToBottom();
    QApplication::processEvents();
    const QRect note = Find<QLabel>("slist1Notice")->geometry();
    EXPECT_FALSE(note.intersects(list->viewport()->geometry()));
    EXPECT_LE(note.right(), list->viewport()->geometry().right()) << "beside the scroll bar";
    // visualItemRect is in the viewport's own coordinates, so it is compared with rect(), which
    // starts at 0,0, and not with geometry(). Item 14 is the last of the fifteen.
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(14))));
    EXPECT_EQ(list->geometry().size(), QSize(225, 134)) << "the list keeps its place";
}

TEST_F(WatchTest, FileChangedAHundredTimesASecondEndsOnItsLastState)
{
    QElapsedTimer slowest;
    qint64 longest = 0;
    constexpr int kWrites = 150;
    for (int i = 1; i <= kWrites; ++i)
    {
        std::vector<SlotRecord> now;
        for (int k = 0; k < 1 + i % 30; ++k)
            now.push_back(MakeBlock("E" + std::to_string(i) + "." + std::to_string(k), 1, 20));
        Rewrite(dst, now, i % 2 == 0 ? Change::ByRename : Change::InPlace);
        // Started after the write, so only the event loop is timed. A reload that blocks the
        // window stretches the 10 ms wait, and longest keeps the worst case.
        slowest.start();
        QTest::qWait(10);
        longest = std::max(longest, slowest.elapsed());
    }
    const std::string last = "E" + std::to_string(kWrites) + ".0";
    ASSERT_TRUE(Within1s([&] { return Line("slist2", 0) == last; })) << Line("slist2", 0);
    // 150 % 30 is 0, so the last write leaves the single entry E150.0. Lines left over from a
    // longer earlier state would show in the count.
    EXPECT_EQ(Lines("slist2").size(), static_cast<std::size_t>(1 + kWrites % 30));
    // The window answers between the writes: no reload holds it up long.
    EXPECT_LT(longest, 500);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(WatchTest, ChangeWhileADialogIsOpenWaitsUntilItCloses)
{
    // A command waiting in a dialog still works on the pane it started with.
    Texts during;
    // Set up before exec(), which does not return until the dialog closes. The callback changes
    // the file, waits three settle periods with the dialog still open, notes the lines and only
    // then closes it.
    WhenModal(
        [&](QDialog& open)
        {
            Rewrite(dst, kDestNow, Change::ByRename);
            QTest::qWait(3 * kSettleMilliseconds);
            during = Lines("slist2");
            open.reject();
        });
    QDialog other(window.get());
    other.setModal(true);
    other.exec();
    EXPECT_EQ(during, (Texts{"ONE", "TWO"}));
    // The file is not touched again after the dialog closes, so the change seen meanwhile must
    // have been held back and not dropped.
    EXPECT_TRUE(Within1s([&] { return Lines("slist2").size() == 3; }));
}

} // namespace
} // namespace tarnwick::test
