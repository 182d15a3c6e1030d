// The one way every writer replaces a file: the save, the export of a block
// file, the restore of a backup and each write of a settings key.
//
// It returns one outcome for every writer, and asks every question of a
// write in one order without the lock, so that an open question holds up no
// other writer; then takes the lock, reads the file again and compares it
// with what the questions were about, asking again when it changed. Under
// the lock it writes the new file and flushes it, keeps the file it replaces
// as a backup, looks at the file a last time, swaps the new one in and
// checks what it took out (a change made since the last look is swapped
// back and the write refused as changed), and prunes the backups. A backup
// that fails is asked about once the lock is let go.
#pragma once

#include "image/backups.h"
#include "image/block_file_read.h"
#include "image/questions.h"
#include "io/write_lock.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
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

// Why a writer will not write, whatever the answers: one small type each.
namespace refuse
{

struct TooLarge // the entries do not fit in an image
{
    std::int32_t blockBytes = 0;
};
struct NotABlock // import would not take the entry back from the file written
{
    BlockFileRead back;
};
struct OverItsImage // the block file would replace the image its entry is read from
{
};
struct OverAnOpenImage // or another image open beside it
{
};
struct NoSuchBackup // the number or name given names no backup
{
};
struct Gone // the backup named is no longer there
{
    std::string path;
};
struct UnsureImage // the backup's old name is another image's as well
{
};
struct NotWhole // the backup is no whole image, and the user did not force it
{
    Wholeness whole = Wholeness::Whole;
    std::size_t length = 0;
};
struct NotWritable // read-only or not the user's
{
    FileResult file;
};
struct BadValue // a settings value with a line break
{
};
struct BadName // a settings name that would not read back as written
{
};

} // namespace refuse

// A new refusal is one more type here; std::visit over the variant then
// shows every place that must learn its words.
using Refusal =
    std::variant<refuse::TooLarge, refuse::NotABlock, refuse::OverItsImage, refuse::OverAnOpenImage,
                 refuse::NoSuchBackup, refuse::Gone, refuse::UnsureImage, refuse::NotWhole,
                 refuse::NotWritable, refuse::BadValue, refuse::BadName>;

// Where a write that was meant to go ahead stopped.
enum class FailedStep
{
    ReadThere,   // the file there could not be read
    Lock,        // its write lock could not be taken
    Replace,     // the replace failed, or the file kept changing; the file is as it was
    ListBackups, // the backup folder could not be read
    ReadBackup,  // the backup to put back could not be read
};

// How a replace ended: one small type each, the same for every writer.
namespace end
{

struct Written
{
    BackupResult backup;   // what became of the replaced file
    bool replaced = false; // a file was there
    OnDisk written;        // the file as it is now, holding the bytes written
};
struct WouldWrite // a dry run that would have written
{
    bool replaced = false;
};
struct Declined // a question answered No; nothing written
{
    SaveQuestion question;
};
struct Refused // nothing written
{
    Refusal why;
};
struct Failed // nothing written
{
    FailedStep step = FailedStep::Replace;
    FileResult file; // the step and errno; FileStep::Changed for a file that kept changing
};

} // namespace end

using ReplaceOutcome =
    std::variant<end::Written, end::WouldWrite, end::Declined, end::Refused, end::Failed>;

// The outcome's facts when it is of that type; nullptr otherwise.
template <class T> const T* As(const ReplaceOutcome& outcome)
{
    return std::get_if<T>(&outcome);
}
// The refusal's facts when the outcome is that refusal; nullptr otherwise.
template <class R> const R* RefusalAs(const ReplaceOutcome& outcome)
{
    const end::Refused* refused = As<end::Refused>(outcome);
    return refused != nullptr ? std::get_if<R>(&refused->why) : nullptr;
}
// The question declined, when one was; nullptr otherwise.
inline const SaveQuestion* DeclinedQuestion(const ReplaceOutcome& outcome)
{
    const end::Declined* declined = As<end::Declined>(outcome);
    return declined != nullptr ? &declined->question : nullptr;
}
// Whether the outcome wrote, or in a dry run would have.
inline bool WroteOrWould(const ReplaceOutcome& outcome)
{
    return As<end::Written>(outcome) != nullptr || As<end::WouldWrite>(outcome) != nullptr;
}

// A refusal that no answer lifts, looked for before any question is asked:
// the user may not write the file at path (read-only, not theirs). ok() when
// the write may go on; what looking fails on is left to the write.
FileResult WriteRefusal(const std::string& path, FileSystem& fs);
// The same of the file a path was seen to lead to.
FileResult WriteRefusal(const ReplaceTarget& target);

// What the file there makes a writer say: a refusal of its own, or the
// questions to ask about it, in the order they are asked.
struct Raised
{
    std::optional<Refusal> refusal;
    std::vector<Asked> questions;
};

// What one writer adds to the replace. The replace asks every question, in
// one order: the writer's refusal, the refusal of a file the user may not
// write, the writer's own questions, the file's, and last the backup's.
class ReplaceWriter
{
  public:
    virtual ~ReplaceWriter() = default;
    // Why the writer will not write, before anything is looked at or asked.
    virtual std::optional<Refusal> Refuses() { return std::nullopt; }
    // The questions about what the writer writes, asked once, before the
    // file's.
    virtual std::vector<Asked> OwnQuestions() { return {}; }
    // What the file there, read without the lock, raises; asked again
    // whenever the file changes before the lock is taken.
    virtual Raised Consider(const OnDisk& there)
    {
        (void)there;
        return {};
    }
    // The bytes that replace there, as read under the lock.
    virtual std::vector<std::uint8_t> BytesFor(const OnDisk& there) = 0;
    // A file changed at the last look is read and written again rather than
    // the write refused: for a writer whose bytes follow from what it reads.
    virtual bool AgainWhenChanged() const { return false; }
    // No other program writes the file in place or by rename, so what a
    // killed writer left under a temporary name is only a copy of ours and
    // goes without being kept: the settings file, which has no backups.
    virtual bool OnlyOursUnderTempNames() const { return false; }
};

// A file held for writing: its lock, the file its path led to when the lock
// was taken, and what was read of it under the lock.
struct LockedFile
{
    WriteLock lock;
    ReplaceTarget target;
    int lockError = 0; // errno of the lock; nothing was read
    OnDisk disk;       // disk.error is errno of a lock or read that failed
};

// Takes path's write lock and reads the file under it. seen, when given, is
// what was read of it before, whose bytes are taken again when the file is
// still that one.
LockedFile LockAndRead(const std::string& path, FileSystem& fs, const OnDisk* seen = nullptr);

struct ReplaceRequest
{
    std::string path;
    BackupPlace place;
    BackupPolicy policy = BackupPolicy::Required;
    bool dryRun = false; // everything but the lock and the write
    // The caller holds the file: it is asked about and replaced as it was
    // read, never read again. Only for answers that no one waits on, such
    // as the command line's flags.
    const LockedFile* held = nullptr;
};

ReplaceOutcome LockedReplace(const ReplaceRequest& request, ReplaceWriter& writer,
                             SaveAnswers& answers);

} // namespace tarnwick
