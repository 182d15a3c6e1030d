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

// One backup of a ListBackups, read and parsed, so that a listing of many can
// hold one at a time rather than all of them.
ImageBackup ReadImageBackup(const Backup& backup, FileSystem& fs);

enum class RestoreStatus
{
    Ok,
    WouldRestore,    // a dry run that would have restored
    NoSuchBackup,    // number names no backup; available lists those there are
    Gone,            // the backup named is no longer there, or went before it was read
    CannotList,      // the backup folder could not be read
    CannotRead,      // the chosen backup could not be read
    NotWhole,        // the chosen backup is no whole image, and force was not given
    UnsureImage,     // the chosen backup's old key is another image's as well
    Declined,        // the image holds what its entries do not show; declined says what
    CannotReadImage, // the image there could not be read; nothing written
    CannotLock,      // nothing written
    BackupFailed,    // the current file could not be kept; nothing written
    FileError,       // the replace failed; the image is as it was
    Changed,         // the image changed while it was being written; nothing written
    NotWritable,     // the user may not write the image (file.access says why)
};

struct RestoreResult
{
    RestoreStatus status = RestoreStatus::Ok;
    int error = 0;        // errno, for CannotList, CannotRead, CannotReadImage, CannotLock
    Backup restored;      // the backup put back
    BackupList available; // every backup of the image, newest first
    Wholeness whole = Wholeness::Whole; // of the chosen backup
    std::size_t length = 0;             // of the chosen backup
    BackupResult backup;                // what became of the current file
    FileResult file;                    // for FileError, Changed and NotWritable
    SaveQuestion declined;              // for Declined
};

// Which backup a restore of imagePath would put back (number and name as
// below): status Ok with restored set, NoSuchBackup, Gone (restored.path the
// one named) or CannotList. Nothing is read or written.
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
// current file kept as a backup first; a question declined about that backup
// ends as BackupFailed.
RestoreResult RunRestore(const RestoreRequest& request, SaveAnswers& answers);

} // namespace tarnwick
