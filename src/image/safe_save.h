// The one way both front ends write an image: the checks before a save, the
// backup of the file it replaces, then the replace. Restoring a backup goes
// the same way.
#pragma once

#include "image/backups.h"
#include "image/locked_replace.h"
#include "image/save_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick
{

struct ImageBackup
{
    Backup backup;
    std::optional<int> entries; // none when the backup could not be read
    Wholeness whole = Wholeness::Whole;
    std::optional<PaneSlots> slots; // its entries, when it is a whole image
    bool changed = false;           // written since it was kept (StillAsKept)
};

struct ImageBackupList
{
    int error = 0;
    std::vector<ImageBackup> backups; // newest first, numbered from 1
};

ImageBackupList ListImageBackups(const std::string& imagePath, const BackupPlace& place);

// One backup of a ListBackups, read and parsed, so that a listing of many can
// hold one at a time rather than all of them.
ImageBackup ReadImageBackup(const Backup& backup, FileSystem& fs);

struct RestoreResult
{
    // Written until the restore ends otherwise: a backup that cannot be
    // chosen is refused (NoSuchBackup, Gone) or failed (ListBackups).
    ReplaceOutcome outcome = end::Written{};
    Backup restored;      // the backup put back
    BackupList available; // every backup of the image, newest first
};

// Which backup a restore of imagePath would put back (number and name as
// below): restored set, or the outcome says why none is. Nothing is read or
// written.
RestoreResult ChooseBackup(const std::string& imagePath, int number, const BackupPlace& place,
                           const std::string& name = {});

// Whether a backup of that wholeness may go back into its image: only a
// whole one, unless the user forces it.
bool MayRestore(Wholeness whole, bool force);

struct RestoreRequest
{
    RestoreRequest(std::string image, int backupNumber, BackupPlace backups)
        : imagePath(std::move(image)), number(backupNumber), place(std::move(backups))
    {
    }

    std::string imagePath;
    int number = 0; // 1 the newest; 0 also the newest
    // In number's place: the backup's file name, or its path, as a listing
    // showed it. A number moves on when a save adds a backup or prunes one;
    // a name stays with its backup, so a backup removed since it was listed
    // is refused as gone rather than another put back in its place.
    std::string name;
    BackupPlace place;
    BackupPolicy policy = BackupPolicy::Required;
    // A backup that is not a whole image goes back as well, and over an image
    // that holds what its entries do not show.
    bool force = false;
    bool dryRun = false; // everything but the write
};

// Puts the chosen backup back at imagePath through the locked replace, the
// current file kept as a backup first.
RestoreResult RunRestore(const RestoreRequest& request, SaveAnswers& answers);

} // namespace tarnwick
