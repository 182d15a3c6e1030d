// The real window on the offscreen platform, with scripted prompts and its
// own configuration folder.
#pragma once

#include "support/doubles.h"
#include "support/temp_dir.h"
#include "window/frm_ss8.h"

#include <QDialog>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarnwick::test
{

// The export's and import's dialogs: scripted answers, every request kept.
class ScriptedEntryDialog : public EntryFileDialog
{
  public:
    std::vector<FileDialogRequest> requests;
    std::deque<std::string> saveChoices;              // "" is a cancel
    std::deque<std::vector<std::string>> openChoices; // none is a cancel
    std::deque<std::string> folderChoices;            // "" is a cancel

    std::string SaveFile(const FileDialogRequest& request) override;
    std::vector<std::string> OpenFiles(const FileDialogRequest& request) override;
    std::string Folder(const FileDialogRequest& request) override;
};

class WindowTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the window under the given application title.
    FrmSS8& Open(const QString& appTitle = QStringLiteral("Tarnwick"));
    // Opens it with Qt's own message box instead of the scripted one.
    FrmSS8& OpenWithRealMessageBox();

    template <class T> T* Find(const char* name) const
    {
        T* child = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void Click(const char* button);
    void ClickLine(const char* list, int row);
    std::vector<std::string> Lines(const char* list) const;
    std::string Line(const char* list, int row) const; // "" when there is none
    int Selected(const char* list) const;
    QString Stats() const;
    std::string BoxText(const char* box) const;

    // Runs act on the next modal dialog once it is open, then closes the
    // dialog if act left it open; gives up after a few seconds.
    static void WhenModal(std::function<void(QDialog&)> act);

    // The settings file the window uses, and a value in it.
    std::string SettingsFile() const;
    std::string Setting(const char* section, const char* key) const;
    void PresetPaths(const std::string& src, const std::string& dest);
    // Writes the entries as the images a.sav and b.sav of dir, and opens
    // the window with both loaded.
    void OpenLoaded(const std::vector<SlotRecord>& source, const std::vector<SlotRecord>& dest);
    // The backup folder the window uses, and the names in it.
    std::string Backups() const;
    // A file with text where the backup folder would be, so it cannot be made or read.
    void BlockBackups(const std::string& text) const;
    std::vector<std::string> BackupNames() const;

    TempDir dir;
    TempDir state; // XDG_STATE_HOME, where the backups go
    ScriptedMessageBox messages;
    ScriptedFileDialog dialog;
    ScriptedEntryDialog entryDialog;
    FileSystem* fs = nullptr;
    int endCalls = 0;
    std::unique_ptr<FrmSS8> window;

  private:
    FrmSS8& Show(FrmSS8Setup setup);
};

} // namespace tarnwick::test
