// Export and import of single entries as block files, from the entry lists'
// menus, keys and drops. Like the file commands they reach the window only
// through its control interfaces.
#pragma once

#include "display/block_file_names.h"
#include "image/slot_table.h"
#include "window/controls.h"
#include "window/file_commands.h"

#include <string>
#include <vector>

namespace tarnwick
{

inline constexpr const char* kBlockFileFilter = "Block Files (*.blk)|*.blk|All Files (*.*)|*.*";
inline constexpr const char* kExportTitle = "Export Entry";
inline constexpr const char* kExportSeveralTitle = "Export Entries to a Folder";
inline constexpr const char* kImportTitle = "Import Entries";

// The dialogs of the entry commands: a save-file dialog, and an open-file
// dialog that takes several files. Modal; paths are UTF-8.
class EntryFileDialog
{
  public:
    virtual ~EntryFileDialog() = default;
    // The path chosen; "" when cancelled. It may name an existing file.
    virtual std::string SaveFile(const FileDialogRequest& request) = 0;
    // The paths chosen, in the order chosen; none when cancelled.
    virtual std::vector<std::string> OpenFiles(const FileDialogRequest& request) = 0;
    // The folder chosen; "" when cancelled. The request's file name is unused.
    virtual std::string Folder(const FileDialogRequest& request) = 0;
};

// Writes the entry selected in the pane's list to a block file the user
// chooses, proposed in the pane's last folder. With several lines selected,
// the user chooses a folder and each entry goes to a block file of its own
// there, named as proposed for one.
void ExportEntry(FileControls& c, EntryFileDialog& dialog, Pane pane);

// Appends the block files the user chooses to the destination.
void ImportEntries(FileControls& c, EntryFileDialog& dialog);

// Appends the block files to the destination in their order, with the copy's
// refusals; the first file that is refused is named and nothing changes.
void ImportBlockFiles(FileControls& c, const std::vector<std::string>& paths);

// Files dropped on the Destination list: the block files among them are
// imported and the rest named as not taken; with no block file among them,
// the first is opened as an image, as a drop on the path box does.
void DropOnDestination(FileControls& c, const std::vector<std::string>& files,
                       const std::vector<std::string>& notLocal);

} // namespace tarnwick
