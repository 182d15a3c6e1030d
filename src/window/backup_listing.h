// What the Backups dialog shows of an image's backups, and the loading of
// one into the Destination pane. Qt-free, so that it runs against the
// in-memory controls.
#pragma once

#include "image/backups.h"
#include "image/compare.h"
#include "image/safe_save.h"
#include "image/save_image.h"
#include "image/slot_table.h"
#include "window/file_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick
{

// One backup as read for the dialog.
struct BackupRow
{
    // Only a whole backup goes back, by the same rule as a restore.
    bool loadable() const { return error == 0 && MayRestore(whole, false); }

    Backup backup;
    int error = 0;                      // errno of reading it; 0 when read
    Wholeness whole = Wholeness::Whole; // only a whole image may be loaded
    std::int64_t length = 0;
    SlotTable table;               // its entries, in the Destination pane
    Unshown unshown;               // what its entries do not show of it
    StepChanges changed;           // what the save after it changed
    bool changedSinceKept = false; // its bytes are not those it held when kept
};

struct BackupListing
{
    std::string image;            // the image the backups are of
    std::string folder;           // where they are kept
    int error = 0;                // errno of reading the folder; 0 when read
    std::vector<BackupRow> rows;  // newest first
    std::optional<PaneSlots> now; // the image's entries now, when it reads as one
    // Without rows: folders of backups of a file of the same name elsewhere.
    std::vector<std::string> elsewhere;
};

// The backups of the image at imagePath, each read.
BackupListing ListBackupRows(const std::string& imagePath, const BackupPlace& place);

// A backup's time as the dialog shows it: the local date and time.
std::string LocalTimeText(std::int64_t time);

// Backup i's line: its time to the second, and for backups of the same
// second which came first, then its entries and free space, or what keeps
// it from being loaded.
std::string BackupRowText(const BackupListing& listing, std::size_t i);

// What backup i holds against the next newer backup or the image now, from
// the backup's side; "" for a backup that cannot be loaded.
std::string BackupChangesText(const BackupListing& listing, std::size_t i);

// What the dialog says above the list: which image, or that there are no
// backups and where they would be, or that the folder cannot be read.
std::string BackupListingHeading(const BackupListing& listing);

// Puts the backup's entries into the Destination pane as Load puts an
// image's, leaving the path box as it is, so that Save writes them back to
// the image; Save then compares the image with what it is now. The entries
// count as unsaved edits, and the ones they replace are asked about first.
// False, changing nothing, for a backup that is not whole or not read, and
// when the user keeps the edits.
bool LoadBackupAsDestination(FileControls& c, const BackupRow& row);

// Puts the backup's entries into the Source pane, its path in the Source
// path box (not remembered in the settings), so that single entries can be
// copied back into the Destination. False, changing nothing, for a backup
// that is not whole or not read.
bool LoadBackupAsSource(FileControls& c, const BackupRow& row);

// What the Source path box shows for a backup loaded as the Source: the
// image and the backup's time, not the backup's own file name.
std::string BackupSourceText(const BackupRow& row, const std::string& image);

} // namespace tarnwick
