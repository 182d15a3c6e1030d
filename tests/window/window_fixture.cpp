/*
 * Runs the real window in surroundings a test controls: environment variables lead its settings
 * and state into temporary folders, dialogs answer from queues, and the end of the program only
 * raises a counter. SetUp prepares the environment, then one of the Open methods goes through Show
 * to create the window, which the helpers that click and read widgets need. Settings and images
 * for a loaded window must be on disk before it opens. TearDown destroys the window before it
 * touches the variables again.
 */
#include "window/window_fixture.h"

#include "io/paths.h"
#include "settings/settings.h"
#include "support/platform.h"
#include "window/sample_images.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace tarnwick::test
{

// The request is recorded before the queue is looked at, so a cancelled dialog can be checked too.
// An exhausted queue answers like a cancel, and the answer is copied out because pop_front
// destroys it.
std::string ScriptedEntryDialog::SaveFile(const FileDialogRequest& request)
{
    requests.push_back(request);
    if (saveChoices.empty())
        return {};
    std::string choice = saveChoices.front();
    saveChoices.pop_front();
    return choice;
}

// One queue element answers one call and may name several files.
std::vector<std::string> ScriptedEntryDialog::OpenFiles(const FileDialogRequest& request)
{
    requests.push_back(request);
    if (openChoices.empty())
        return {};
    std::vector<std::string> choice = openChoices.front();
    openChoices.pop_front();
    return choice;
}

std::string ScriptedEntryDialog::Folder(const FileDialogRequest& request)
{
    requests.push_back(request);
    if (folderChoices.empty())
        return {};
    std::string choice = folderChoices.front();
    folderChoices.pop_front();
    return choice;
}

void WindowTest::SetUp()
{
    // The window finds its settings through the environment, as it does for a user.
    SetEnv(kConfigHomeVariable, dir.file("config").c_str());
    SetEnv(kStateHomeVariable, TextOf(state.path()).c_str());
    // On Windows the settings file the sibling tools share is in the
    // Windows folder: the test's own one.
    if (kWindows)
        SetEnv("WINDIR", dir.file("config").c_str());
}

void WindowTest::TearDown()
{
    // The window goes first, so whatever it does while closing still finds the test's own folders.
    window.reset();
    SetEnv(kConfigHomeVariable, nullptr);
    SetEnv(kStateHomeVariable, nullptr);
    if (kWindows)
        SetEnv("WINDIR", nullptr);
}

// Overwrites three fields of the setup with the fixture's own, whatever the caller put there. A
// test that wants another file system must therefore assign fs before opening. On a second call
// the new window is built before the old one is destroyed.
FrmSS8& WindowTest::Show(FrmSS8Setup setup)
{
    setup.endProgram = [this] { ++endCalls; };
    setup.fs = fs;
    setup.entryDialog = &entryDialog;
    window = std::make_unique<FrmSS8>(std::move(setup));
    window->show();
    // Showing and activating a window finish asynchronously, so both are waited for before a test
    // clicks anything. A timeout is reported, but the window is still returned.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return *window;
}

FrmSS8& WindowTest::Open(const QString& appTitle)
{
    return Show({appTitle, &messages, &dialog, {}, {}, nullptr, {}});
}

FrmSS8& WindowTest::OpenWithRealMessageBox()
{
    return Show({QStringLiteral("Tarnwick"), nullptr, &dialog, {}, {}, nullptr, {}});
}

void WindowTest::Click(const char* button)
{
    QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
}

// Clicks through the viewport, because visualItemRect is in its coordinates; a row scrolled out of
// sight would give a point outside it, hence the scrolling first. A missing row ends only this
// helper, not the calling test.
void WindowTest::ClickLine(const char* list, int row)
{
    auto* widget = Find<QListWidget>(list);
    QListWidgetItem* item = widget->item(row);
    ASSERT_NE(item, nullptr) << list << " line " << row;
    widget->scrollToItem(item);
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {},
                      widget->visualItemRect(item).center());
}

std::vector<std::string> WindowTest::Lines(const char* list) const
{
    std::vector<std::string> lines;
    auto* widget = Find<QListWidget>(list);
    for (int i = 0; i < widget->count(); ++i)
        lines.push_back(widget->item(i)->text().toStdString());
    return lines;
}

// Only the upper end is checked, so row must not be negative.
std::string WindowTest::Line(const char* list, int row) const
{
    const std::vector<std::string> lines = Lines(list);
    return row < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(row)] : "";
}

// Gives -1 when nothing is selected, and the first item reported when several are.
int WindowTest::Selected(const char* list) const
{
    const QList<QListWidgetItem*> items = Find<QListWidget>(list)->selectedItems();
    return items.isEmpty() ? -1 : Find<QListWidget>(list)->row(items.front());
}

// This is the text as displayed, which may be shortened, not necessarily the full caption.
QString WindowTest::Stats() const
{
    return Find<QLabel>("ldeststats")->text();
}

std::string WindowTest::BoxText(const char* box) const
{
    return Find<QLineEdit>(box)->text().toStdString();
}

// Call this before the action that opens the dialog: it returns at once, and its timer fires
// inside the dialog's own event loop while that action is blocked. It looks every 10 ms and fails
// on the 300th miss, after about 3 seconds.
void WindowTest::WhenModal(std::function<void(QDialog&)> act)
{
    auto* poll = new QTimer;
    // The lambda isn't mutable, so its count lives behind a shared pointer.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, tries, act = std::move(act)]
                     {
                         auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                         if (dialog == nullptr && ++*tries < 300)
                             return;
                         // Stopped before act runs, since act may process events and a further
                         // tick would run it again. deleteLater keeps the timer alive while its
                         // own handler is still executing.
                         poll->stop();
                         poll->deleteLater();
                         ASSERT_NE(dialog, nullptr) << "no dialog opened";
                         act(*dialog);
                         if (dialog->isVisible())
                             dialog->reject();
                     });
    poll->start(10);
}

std::string WindowTest::SettingsFile() const
{
    return dir.file("config") + kPathSeparator + kSettingsFileName;
}

std::string WindowTest::Setting(const char* section, const char* key) const
{
    // Reads the file anew from the real disk, even when the window was given another file system.
    return ReadSetting(SettingsFile(), section, key, RealFileSystem());
}

void WindowTest::OpenLoaded(const std::vector<SlotRecord>& source,
                            const std::vector<SlotRecord>& dest)
{
    WriteImage(dir.file("a.sav"), source);
    WriteImage(dir.file("b.sav"), dest);
    // The paths must be in the settings before Open, because the window takes them from there; the
    // two clicks then load the images.
    PresetPaths(dir.file("a.sav"), dir.file("b.sav"));
    Open();
    Click("Command1");
    Click("Command6");
}

void WindowTest::PresetPaths(const std::string& src, const std::string& dest)
{
    std::filesystem::create_directories(dir.file("config"));
    WriteText(SettingsFile(), "[sram8]\nsrc=" + src + "\ndest=" + dest + "\n");
}

std::string WindowTest::Backups() const
{
    return state.file(kWindows ? "Tarnwick/backups/" : "tarnwick/backups/");
}

void WindowTest::BlockBackups(const std::string& text) const
{
    // Dropping the trailing slash turns the folder's path into a file's. Only the parent is
    // created, so the file can take the name the backup folder would need.
    std::string folder = Backups();
    folder.pop_back();
    std::filesystem::create_directories(PathOf(FolderOf(folder)));
    WriteText(folder, text);
}

std::vector<std::string> WindowTest::BackupNames() const
{
    return BackupFilesIn(Backups());
}

} // namespace tarnwick::test
