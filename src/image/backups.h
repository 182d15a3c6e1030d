// Copies of the files that saves replace, so that a wrong Yes can be undone.
//
// Each image's backups live in a folder of their own inside the backup
// folder, named "<file name>.<key>" (see below), so that a save never reads
// what other images keep. A backup is named
//     <file name>.<key>.<YYYYMMDD>T<HHMMSS>Z.<NNN>.sav
// for example "game.sav.9c41d07a3f2a9c1e.20261222T061555Z.000.sav": the
// image's own file name (cut to 190 bytes), sixteen hex digits of a hash of
// its absolute path (so two images of the same name in different folders keep
// apart; backups made before had eight, and are still the image's), the UTC
// time of the backup and a sequence number, three digits or more, for more
// backups in the same second. A backup never replaces a file: a name that is
// taken gives the next sequence number. Anything else in the folder, and any
// file there that is not this user's, is not ours: it is never listed and
// never removed. Backups made before lay in the backup folder itself: they
// are still listed, and an image's own move into its folder when it makes
// its first backup there. The first save to look for them writes their
// names down, in the folder "flat-backups" there, so that no later first
// save reads the whole backup folder.
//
// Where the backup folder is on the image's disk and the image is the
// user's, the replaced file itself becomes the backup, under a second name
// made before the swap, rather than a copy of it.
#pragma once

#include "io/file_system.h"
#include "io/read_file.h"
#include "io/replace.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

// Backups kept for each image; older ones go when a new one is made.
inline constexpr int kBackupsKept = 20;
// A file larger than this is no image; copying it is refused.
inline constexpr std::size_t kMaxBackupBytes = kMaxFileBytes;

// $XDG_STATE_HOME/tarnwick/backups/, or ~/.local/state/tarnwick/backups/
// when the variable is unset or not absolute; ends in '/'.
std::string BackupFolder();

// What a backup's name says.
struct BackupName
{
    std::string image;     // the image's file name
    std::string key;       // 16 lower-case hex digits (8 in older backups)
    std::int64_t time = 0; // seconds since 1970, UTC
    int sequence = 0;      // from 0 within one second
    // Kept from a file found under a temporary name beside the image, not
    // from a save's own replace: pruned apart, so that such files never
    // push the backups of the user's saves out of those kept.
    bool found = false;
};

std::string FormatBackupName(const BackupName& name);
std::optional<BackupName> ParseBackupName(std::string_view name);

// A file to keep or to put back, read whole; EFBIG when it is larger than
// kMaxBackupBytes.
FileBytes ReadWholeImage(const std::string& path, FileSystem& fs);

// Where backups go, and what makes them.
struct BackupPlace
{
    std::string folder;
    FileSystem& fs;
    // Seconds since 1970, UTC; nullptr takes the system clock.
    std::int64_t (*clock)() = nullptr;
};

// Whose backups a save keeps, and where: the image's file name and keys,
// as the real path of the file it leads to gives them, and its own folder.
// Found once by a writer that holds the lock and handed to each step.
struct BackupOwner
{
    std::string name;
    std::string key;
    std::string oldKey;
    std::string folder; // the image's own folder; ends in a separator
};

// The owner of the backups of the image at imagePath, which leads to target.
BackupOwner BackupOwnerOf(const std::string& imagePath, const ReplaceTarget& target,
                          const BackupPlace& place);

// What a backup held when it was kept: its length and a digest of its
// bytes, in a note on the backup file itself. Backups made before, and
// those on file systems that keep no notes, have none.
struct BackupRecord
{
    std::int64_t length = 0;
    std::uint64_t digest = 0;
    bool operator==(const BackupRecord&) const = default;
};
BackupRecord RecordOf(std::span<const std::uint8_t> bytes);

struct Backup
{
    int number = 0; // 1 is the newest
    std::string path;
    std::int64_t time = 0;
    // Named with the key of before, which another image of the same name
    // is seen to share: it may be that image's backup as well.
    bool unsure = false;
    std::optional<BackupRecord> record; // what it held when it was kept
};

// Whether bytes, read of backup, are still what it held when it was kept;
// true of a backup without a record. False is a backup written since, as by
// a program that still had the replaced file open.
bool StillAsKept(const Backup& backup, std::span<const std::uint8_t> bytes);

struct BackupList
{
    int error = 0;               // errno of listing the folder; ENOENT is no error
    std::vector<Backup> backups; // newest first
    // When the image has none: the folders of backups of a file of the same
    // name elsewhere, none of which holds the image's bytes now, so that a
    // moved image whose save changed since can say where its history is.
    std::vector<std::string> elsewhere;
};

// The backups of the image at imagePath (a link is followed to its file).
// Only where it has none of its own are the folders of other images of the
// same file name looked into: a moved image takes theirs when one holds its
// bytes now, and names those folders otherwise.
BackupList ListBackups(const std::string& imagePath, const BackupPlace& place);

enum class BackupStatus
{
    Made,
    Unchanged,     // the newest backup holds the same bytes already
    NothingToKeep, // no file there yet, or nothing that a save could replace
    Failed,
};

struct BackupResult
{
    BackupStatus status = BackupStatus::NothingToKeep;
    int error = 0;    // errno, for Failed
    std::string path; // the backup made, for Made; the newest one for Unchanged
    // Made by a second name of the file replaced: that name, temporary
    // until SealBackup gives the file path's name.
    std::string linked;
    std::uint32_t mode = 0600; // the backup's permission bits
    // The image's backups as the backup found them, newest first, so that
    // the prune after the write need not read the folder again.
    struct Listed
    {
        std::string path;
        bool oldKey = false;
    };
    std::vector<Listed> listed;
};

// Keeps kept, what a writer read of the image at imagePath before it
// replaces it, as a new backup, durably, through the same write as every
// save; no wider open than the image and at most 0600, in a folder made
// 0700. Temporary files that crashed backups of this image left are cleared
// on the way.
// target, when given, is the file imagePath leads to, as the writer's lock
// found it.
// With Keeping::Linked and target given, the file target names (a writer's
// lock held, read as kept) is given a second name where it can be, and
// SealBackup makes it the backup once the replace has taken it out.
enum class Keeping
{
    Copied,
    Linked,
};
// owner, when given, is BackupOwnerOf the image as the lock found it.
BackupResult BackUp(const std::string& imagePath, const OnDisk& kept, const BackupPlace& place,
                    const ReplaceTarget* target = nullptr, Keeping keeping = Keeping::Copied,
                    const BackupOwner* owner = nullptr);

// Makes a backup that BackUp linked private, flushed and named, now that the
// file is no longer the image; where that fails, or where another program
// still has the file open (takenOutOpen) and could write into it, kept is
// copied instead. Records what the backup holds. False when neither could
// be done: made is then Failed.
bool SealBackup(BackupResult& made, const OnDisk& kept, const BackupPlace& place,
                bool takenOutOpen = false);

// 0 when BackUp of kept, read of the image at imagePath, could be made now,
// else the errno it would fail with; nothing is made. owner as for BackUp.
int CanBackUp(const std::string& imagePath, const OnDisk& kept, const BackupPlace& place,
              const BackupOwner* owner = nullptr);

// The folder that a backup of the image at imagePath was refused for with
// error, to name it: the backup folder, the image's own folder in it, or a
// folder above them. owner as for BackUp.
std::string RefusedBackupFolder(const std::string& imagePath, const BackupPlace& place, int error,
                                const BackupOwner* owner = nullptr);

// The folder of the image's own backups, inside the backup folder; ends in
// a separator.
std::string ImageBackupFolder(const std::string& imagePath, const BackupPlace& place);

// Removes the image's backups beyond the newest kBackupsKept, once the save
// they were made for is done; those found under temporary names are counted
// apart, up to kBackupsKept of their own. Backups named with the key of
// before are never removed, since that key may be another image's as well.
void PruneBackups(const std::string& imagePath, const BackupPlace& place);
// The same, among the backups a BackUp just listed.
void PruneBackups(const BackupResult& made, const BackupPlace& place);

} // namespace tarnwick
