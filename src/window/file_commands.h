// Browse, Load and Save: the commands that move images between files and
// panes. They reach the window only through its control interfaces.
#pragma once

#include "display/messages.h"
#include "edit/history.h"
#include "edit/repeats.h"
#include "image/backups.h"
#include "image/safe_save.h"
#include "image/slot_table.h"
#include "window/controls.h"
#include "window/destination_edits.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

// A path box: its text is a full path as the system names the file (any
// bytes, UTF-8 where the name is), or empty.
class PathBox
{
  public:
    virtual ~PathBox() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(std::string_view text) = 0;
};

// A path counts as present when it names an existing regular file (a link is
// followed); folders, devices and pipes count as absent, dotfiles do not.
bool FileExists(const std::string& path, FileSystem& fs);

// MRLXTOOL.ini in $XDG_CONFIG_HOME, by default ~/.config, where this tool and
// its sibling tools share it.
std::string SettingsFilePath(FileSystem& fs);

// What Load read of a pane's file. Save compares the destination's file with
// it and asks when it changed on disk since; an entry the read filled with
// zeros is asked about before it is saved. A command that fills a pane from
// a file otherwise sets it as Load does.
struct LoadedFile
{
    std::string path;
    OnDisk disk;
    std::optional<SlotRecord> zeroFilled;
};

// Whether the Destination holds entries that its file does not: it follows
// the edit history, so undoing back to what was loaded or saved clears it.
class UnsavedEdits
{
  public:
    bool Any() const { return any_; }
    void Set(bool any)
    {
        if (any == any_)
            return;
        any_ = any;
        if (onChange)
            onChange(any_);
    }

    // Told the new state each time it changes; the window's mark.
    std::function<void(bool unsaved)> onChange;

  private:
    bool any_ = false;
};

struct FileControls
{
    SlotTable& table;
    PathBox& tSource;
    PathBox& tDest;
    ListBox& slist1;
    ListBox& slist2;
    Label& ldeststats;
    MessageBox& messages;
    OpenFileDialog& dialog;
    std::string settingsFile;
    FileSystem& fs; // where every read and write of the files goes
    std::string backupFolder = BackupFolder();
    std::array<LoadedFile, 2> loaded{}; // by pane number
    UnsavedEdits unsaved{};             // of the Destination
    EditHistory history{};              // of the Destination's edits
    // The copies the Destination's last edit appended of saves it held
    // already; told to onRepeats each time they change.
    std::vector<Repeat> repeats{};
    std::function<void()> onRepeats{};
    // Told after a pane was read from its file, or the Destination written
    // to one: the file that pane now stands for is in loaded.
    std::function<void(Pane)> onRead{};
};

inline constexpr const char* kDialogFilter = "SRAM Saves (*.sav)|*.sav|All Files (*.*)|*.*";
inline constexpr const char* kDialogTitle = "Select your Marlix SRAM File";

// The folder the pane's image was last chosen in, where its dialogs open;
// "" before the first choice.
std::string ChosenFolder(const FileControls& c, Pane pane);
// Chooses the pane's image file and remembers it; never loads.
void Browse(FileControls& c, Pane pane);
// Reads the file named in the pane's path box, or browses when there is none.
// Unsaved Destination edits are asked about before they are replaced.
void Load(FileControls& c, Pane pane);
// Opens the named file in the pane as if the user had browsed to it and
// pressed Load; a file that is not there gets Load's failure message.
void OpenFile(FileControls& c, Pane pane, const std::string& path);
// Opens the first of files in the pane and says which others were not
// opened: the rest of files, and the names that are no file on this computer.
void OpenFiles(FileControls& c, Pane pane, const std::vector<std::string>& files,
               const std::vector<std::string>& notLocal = {});
// The window's one place that tells how a write ended: a message box for
// one that wrote nothing, unless the user's No stopped it. True when it
// wrote.
bool ShowOutcome(FileControls& c, const Told& told, const ReplaceOutcome& outcome);
// Writes the destination to the file named in tDest through the save
// conversation, its questions asked in message boxes. True when written.
bool Save(FileControls& c);

// Asks before unsaved Destination edits would be lost: Save, Discard or
// Cancel. True when the caller may go on: there were none, they were saved,
// or the user discarded them. Cancel, or a save that was not written, stops.
bool MayDiscardEdits(FileControls& c);

struct OutsideChangeResult
{
    OutsideChange change = OutsideChange::None;
    std::string notice; // what to tell the user, "" for None
};
// The file the pane was read from may have changed on disk. A pane without
// unsaved edits is read again as Load reads it, the same entries selected
// where they are still there; the Destination's unsaved edits are left as
// they are, and Save then asks about the file. Nothing is asked or shown
// in a message box: what happened is given back.
OutsideChangeResult ReloadChanged(FileControls& c, Pane pane, ListBox& details);

using DestinationEdit = std::function<void(SlotTable&, EditControls&)>;
// Runs one of the destination edits on the controls; one that changed the
// Destination's entries is a step of the history, labelled with command and
// the entries it copied or the lines selected for it.
void EditDestination(FileControls& c, ListBox& List3, const DestinationEdit& edit,
                     std::string_view command = "Edit", bool namesEntries = true);

// The Destination's entries were changed from before by a command of its
// own: one step of the history, and the unsaved mark follows.
void RecordEdit(FileControls& c, PaneSlots before, std::string label);
// The Destination was just read from its file, or its file from it: a read
// starts a new history, a write keeps it.
void DestinationRead(FileControls& c);
void DestinationWritten(FileControls& c, const PaneSlots& file);

// What the entries of the file the pane was read from did since, as the
// Backups dialog words it; "" when the file or the read cannot tell.
std::string FileChangesSinceRead(FileControls& c, Pane pane);

// Undo and Redo of the Destination's last step; the list is rebuilt and
// its details cleared. False when there was nothing to undo or redo.
bool UndoEdit(FileControls& c, ListBox& List3);
bool RedoEdit(FileControls& c, ListBox& List3);

// Puts each copy of repeats in the place of the entry it repeats, as one
// step; the entries replaced are selected. False when there were none.
bool ReplaceRepeats(FileControls& c, ListBox& List3);

} // namespace tarnwick
