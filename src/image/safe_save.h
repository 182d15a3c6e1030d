// The one way both front ends write an image: the checks before a save, the
// backup of the file it replaces, then the replace. Restoring a backup goes
// the same way.
#pragma once

#include "image/backups.h"
#include "image/save_image.h"
#include "io/write_lock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick
{

enum class SaveStatus
{
    Ok,
    TooLarge,     // blocks exceed kMaxBlockBytes; nothing touched
    BackupFailed, // the file to replace could not be kept; nothing touched
    FileError,
    Changed,     // the file is no longer what the writer read; nothing written
    NotWritable, // the user may not write the file (file.access says why); nothing written
};

struct SaveResult
{
    SaveStatus status = SaveStatus::Ok;
    std::int32_t blockBytes = 0; // what the destination holds
    BackupResult backup;         // what became of the replaced file
    FileResult file;             // which step failed, for FileError
};

enum class BackupPolicy
{
    Required, // no backup, no save
    None,     // the user chose to save without one
};

// Writes the pane as a complete image at path, for a writer that holds the
// file's WriteLock and read expected of it. Just before the replace the file
// must still be expected, otherwise nothing is written (SaveStatus::Changed).
// With BackupPolicy::Required, expected is kept as a backup once the new
// image is complete, and when that cannot be done nothing is written
// (SaveStatus::BackupFailed); a replace that fails afterwards takes that
// backup away again.
SaveResult SaveDestination(const PaneSlots& slots, const std::string& path, const OnDisk& expected,
                           BackupPolicy policy, const BackupPlace& place);

// Writes the destination pane as a complete image, replacing path whole,
// with no backup kept; it takes the lock and reads the file itself.
SaveResult SaveImage(const SlotTable& table, const std::string& path,
                     FileSystem& fs = RealFileSystem());

struct ImageBackup
{
    Backup backup;
    std::optional<int> entries; // none when the backup could not be read
    Wholeness whole = Wholeness::Whole;
    std::optional<PaneSlots> slots; // its entries, when it is a whole image
};

struct ImageBackupList
{
    int error = 0;
    std::vector<ImageBackup> backups; // newest first, numbered from 1
};

ImageBackupList ListImageBackups(const std::string& imagePath, const BackupPlace& place);

enum class RestoreStatus
{
    Ok,
    NoSuchBackup, // number names no backup; available lists those there are
    CannotList,   // the backup folder could not be read
    CannotRead,   // the chosen backup could not be read
    BackupFailed, // the current file could not be kept; nothing written
    FileError,    // the replace failed; the image is as it was
    Changed,      // the image is no longer what the writer read; nothing written
    NotWritable,  // the user may not write the image (file.access says why)
};

struct RestoreResult
{
    RestoreStatus status = RestoreStatus::Ok;
    int error = 0;        // errno, for CannotList and CannotRead
    Backup restored;      // the backup put back
    BackupList available; // every backup of the image, newest first
    BackupResult backup;  // what became of the current file
    FileResult file;      // for FileError
};

// Which backup a restore of imagePath would put back (number as below):
// status Ok with restored set, NoSuchBackup or CannotList. Nothing is read
// or written.
RestoreResult ChooseBackup(const std::string& imagePath, int number, const BackupPlace& place);

// Puts backup number (1 the newest; 0 also the newest) back at imagePath
// through the same replace as a save, expected (what the writer holding the
// lock read of the image) kept as a backup first.
RestoreResult RestoreBackup(const std::string& imagePath, int number, const OnDisk& expected,
                            BackupPolicy policy, const BackupPlace& place);

} // namespace tarnwick
