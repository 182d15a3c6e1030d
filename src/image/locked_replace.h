// The one way every writer replaces a file: the save, the export of a block
// file, the restore of a backup and each write of a settings key.
//
// It asks without the lock, so that an open question holds up no other
// writer; then takes the lock, reads the file again and compares it with what
// the questions were about, asking again when it changed. Under the lock it
// writes the new file and flushes it, keeps the file it replaces as a backup,
// looks at the file a last time, swaps the new one in and checks what it took
// out (a change made since the last look is swapped back and the write
// refused as changed), and prunes the backups. A backup that fails is asked
// about once the lock is let go.
#pragma once

#include "image/backups.h"
#include "image/questions.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarnwick
{

enum class BackupPolicy
{
    Required, // no backup, no write
    None,     // the user chose to write without one
};

// What became of a replace under the lock.
struct Replaced
{
    BackupResult backup;       // what became of the replaced file
    FileResult file;           // which step failed
    bool backupFailed = false; // the replaced file could not be kept; nothing written
    FileIdentity placed;       // the new file, once written
};

// Replaces path by bytes for a writer that holds its lock and read expected
// of it. With BackupPolicy::Required, expected is kept as a backup once the
// new file is complete, and when that cannot be done nothing is written; a
// replace that fails afterwards takes that backup away again. Backups beyond
// those kept are pruned once the replace is done.
// target, when given, is the file path leads to as the lock found it, and
// owner the backups' owner as found of it.
Replaced ReplaceKeepingBackup(const std::string& path, std::span<const std::uint8_t> bytes,
                              const OnDisk& expected, BackupPolicy policy, const BackupPlace& place,
                              const ReplaceTarget* target = nullptr,
                              const BackupOwner* owner = nullptr);

enum class ReplaceEnd
{
    Written,
    WouldWrite,  // a dry run that would have written
    Declined,    // a question answered No; nothing written
    Refused,     // the writer's own refusal; nothing written
    CannotRead,  // the file there could not be read; nothing written
    CannotLock,  // nothing written
    Changed,     // the file changed while it was being written; nothing written
    NotWritable, // read-only or not the user's; nothing written
    FileError,   // the replace failed; the file is as it was
};

struct ReplaceOutcome
{
    ReplaceEnd end = ReplaceEnd::Written;
    SaveQuestion declined; // Declined: the question answered No
    int error = 0;         // errno, for CannotRead and CannotLock
    FileResult file;       // Changed, NotWritable, FileError
    BackupResult backup;   // what became of the replaced file
    bool replaced = false; // a file was there
    OnDisk written;        // Written: the file as it is now, holding the bytes written
};

// Asks a writer's questions, each about the file the writer would replace,
// each at most once: a question answered Yes is not asked again when the file
// changes before the lock is taken and the others are asked about it anew.
class Questions
{
  public:
    Questions(const std::string& path, SaveAnswers& answers, ReplaceOutcome& outcome)
        : path_(path), answers_(answers), outcome_(outcome)
    {
    }
    // True goes ahead; false has set the outcome to the question declined.
    bool Ask(Asked what);

  private:
    const std::string& path_;
    SaveAnswers& answers_;
    ReplaceOutcome& outcome_;
    std::vector<SaveQuestionKind> answeredYes_;
};

// A refusal that no answer lifts, looked for before any question is asked:
// the user may not write the file at path (read-only, not theirs). ok() when
// the write may go on; what looking fails on is left to the write.
FileResult WriteRefusal(const std::string& path, FileSystem& fs);
// The same of the file a path was seen to lead to.
FileResult WriteRefusal(const ReplaceTarget& target);

// What one writer adds to the replace.
class ReplaceWriter
{
  public:
    virtual ~ReplaceWriter() = default;
    // The writer's questions and refusals about the file there, read without
    // the lock; asked again whenever the file changes before the lock is
    // taken. False stops the write: after a question declined, or as a
    // refusal of the writer's own, which it keeps the reason of.
    virtual bool Consider(const OnDisk& there, Questions& questions)
    {
        (void)there;
        (void)questions;
        return true;
    }
    // The bytes that replace there, as read under the lock.
    virtual std::vector<std::uint8_t> BytesFor(const OnDisk& there) = 0;
};

struct ReplaceRequest
{
    std::string path;
    BackupPlace place;
    BackupPolicy policy = BackupPolicy::Required;
    bool dryRun = false; // everything but the lock and the write
    // A file changed at the last look is read and written again rather than
    // the write refused: for a writer whose bytes follow from what it reads.
    bool againWhenChanged = false;
    // No other program writes the file in place or by rename, so what a
    // killed writer left under a temporary name is only a copy of ours and
    // goes without being kept: the settings file, which has no backups.
    bool onlyOursUnderTempNames = false;
    // The caller holds the lock and read this of path: it is asked about and
    // replaced as it is, never read again. Only for answers that no one waits
    // on, such as the command line's flags.
    const OnDisk* held = nullptr;
    const ReplaceTarget* heldTarget = nullptr; // what the caller's lock found path to lead to
};

ReplaceOutcome LockedReplace(const ReplaceRequest& request, ReplaceWriter& writer,
                             SaveAnswers& answers);

} // namespace tarnwick
