#include "image/locked_replace.h"

#include "io/write_lock.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace tarnwick
{
namespace
{

// Rounds of asking again, or of writing again a file that keeps changing,
// before the write gives up as changed rather than spin.
constexpr int kRounds = 5;

// Keeps what the writer read as a backup once the new file is complete, and
// takes that backup away again when the replace fails after all. A backup
// that is the replaced file itself is only a second name of the image until
// the swap has taken the file out and seen it to be the one read.
class KeepBackup : public ReplaceHook
{
  public:
    KeepBackup(const std::string& path, const OnDisk& kept, const BackupPlace& place,
               const ReplaceTarget* target, const BackupOwner* owner)
        : path_(path), kept_(kept), place_(place), target_(target), owner_(owner)
    {
    }

    FileResult BeforeRename() override
    {
        backup = BackUp(path_, kept_, place_, target_, Keeping::Linked, owner_);
        if (backup.status != BackupStatus::Failed)
            return {};
        failed = true;
        return {FileStep::Create, backup.error};
    }

    void Undo() override
    {
        if (backup.status == BackupStatus::Made)
            place_.fs.Remove(backup.linked.empty() ? backup.path : backup.linked);
        backup = {};
    }

    bool Placed() override { return SealBackup(backup, kept_, place_, takenOutOpen); }

    BackupResult backup;
    bool failed = false;

  private:
    const std::string& path_;
    const OnDisk& kept_;
    const BackupPlace& place_;
    const ReplaceTarget* target_;
    const BackupOwner* owner_;
};

// Keeps a file that a writer killed on the way left under a temporary name
// as a backup of the image, so that the sweep may take it away.
class KeepStale : public StaleTempKeeper
{
  public:
    KeepStale(const std::string& path, const BackupPlace& place, const ReplaceTarget& target,
              bool onlyOurs)
        : path_(path), place_(place), target_(target), onlyOurs_(onlyOurs)
    {
    }
    bool Keep(const OnDisk& stale) override
    {
        if (onlyOurs_)
            return true;
        if (place_.folder.empty())
            return false;
        BackupResult kept = BackUp(path_, stale, place_, &target_);
        return SealBackup(kept, stale, place_) &&
               (kept.status == BackupStatus::Made || kept.status == BackupStatus::Unchanged);
    }

  private:
    const std::string& path_;
    const BackupPlace& place_;
    const ReplaceTarget& target_;
    bool onlyOurs_;
};

class Replace
{
  public:
    Replace(const ReplaceRequest& request, ReplaceWriter& writer, SaveAnswers& answers)
        : request_(request), writer_(writer), answers_(answers), policy_(request.policy)
    {
    }

    // What stops the write before the file is read, and the writer's own
    // questions: false when the write stops.
    bool Before()
    {
        if (const std::optional<Refusal> refused = writer_.Refuses())
            return Refuse(*refused);
        // Looked for once here, and once more under the lock by the write.
        const FileResult access = request_.held != nullptr
                                      ? WriteRefusal(request_.held->target)
                                      : WriteRefusal(request_.path, request_.place.fs);
        if (!access.ok())
            return Refuse(refuse::NotWritable{access});
        for (Asked& what : writer_.OwnQuestions())
        {
            if (!Ask(std::move(what)))
                return false;
        }
        return true;
    }

    // The questions about there, the writer's and the backup's; false when
    // the write stops. target, when given, is what the lock found the path
    // to lead to, and there was read of it under that lock.
    bool Consider(const OnDisk& there, const ReplaceTarget* target = nullptr)
    {
        if (there.error != 0)
            return Stop(FailedStep::ReadThere, {FileStep::Inspect, there.error});
        replaced_ = there.id.exists;
        Raised raised = writer_.Consider(there);
        if (raised.refusal)
            return Refuse(*raised.refusal);
        for (Asked& what : raised.questions)
        {
            if (!Ask(std::move(what)))
                return false;
        }
        return CanKeep(there, target);
    }

    // Asks one question, at most once: one answered Yes is not asked again
    // when the file changes before the lock is taken and the others are
    // asked about it anew. False has set the outcome to the question declined.
    bool Ask(Asked what)
    {
        SaveQuestion question{request_.path, std::move(what)};
        const SaveQuestionKind kind = question.kind();
        if (std::find(answeredYes_.begin(), answeredYes_.end(), kind) != answeredYes_.end())
            return true;
        if (answers_.Ask(question))
        {
            answeredYes_.push_back(kind);
            return true;
        }
        outcome = end::Declined{std::move(question)};
        return false;
    }

    bool Refuse(const Refusal& why)
    {
        // Assigned, not built in place: GCC 12 then sees every alternative set.
        end::Refused refused;
        refused.why = why;
        outcome = std::move(refused);
        return false;
    }

    // Whether the file there can be kept, asked about now when it cannot: a
    // dry run writes nothing, and a question asked later would be open while
    // the lock holds up every other writer.
    bool CanKeep(const OnDisk& there, const ReplaceTarget* target)
    {
        if (policy_ != BackupPolicy::Required || !there.id.exists)
            return true;
        const int error = CanBackUp(request_.path, there, request_.place, OwnerOf(target));
        return error == 0 || AskNoBackup(error);
    }

    bool AskNoBackup(int error)
    {
        const std::string folder =
            RefusedBackupFolder(request_.path, request_.place, error, owner_ ? &*owner_ : nullptr);
        if (!Ask(ask::NoBackup{folder, error}))
            return false;
        policy_ = BackupPolicy::None;
        return true;
    }

    // Whose backups the image's are, found once of the target the lock
    // found; nullptr without one.
    const BackupOwner* OwnerOf(const ReplaceTarget* target)
    {
        if (target == nullptr)
            return nullptr;
        if (!owner_)
            owner_ = BackupOwnerOf(request_.path, *target, request_.place);
        return &*owner_;
    }

    // The replace of exactly what there holds, by a writer that holds the lock.
    Replaced Write(const OnDisk& there, const ReplaceTarget* target)
    {
        const std::vector<std::uint8_t> bytes = writer_.BytesFor(there);
        const BackupOwner* owner = policy_ == BackupPolicy::Required ? OwnerOf(target) : nullptr;
        Replaced done = ReplaceKeepingBackup(request_.path, bytes, there, policy_, request_.place,
                                             target, owner);
        if (done.file.ok())
        {
            end::Written written{done.backup, replaced_, {}};
            // What the next write compares the file with: the new file as
            // it was put in place, holding the bytes written, so that a
            // change made to it since is seen as one.
            written.written.id = done.placed;
            written.written.bytes = bytes;
            outcome = std::move(written);
        }
        else if (done.file.failed == FileStep::Access)
            outcome = end::Refused{refuse::NotWritable{done.file}};
        else if (!done.backupFailed)
            Stop(FailedStep::Replace, done.file);
        backupError_ = done.backup.error;
        return done;
    }

    bool Stop(FailedStep step, FileResult file)
    {
        outcome = end::Failed{step, file};
        return false;
    }

    // Whether the write stopped at a file that changed under it.
    bool Changed() const
    {
        const end::Failed* failed = As<end::Failed>(outcome);
        return failed != nullptr && failed->file.failed == FileStep::Changed;
    }

    // Temporary files of the target's that writers killed on the way left,
    // under the lock: also after a write that did not happen.
    void Sweep(const ReplaceTarget& target)
    {
        KeepStale keeper(request_.path, request_.place, target, writer_.OnlyOursUnderTempNames());
        SweepStaleTemps(request_.place.fs, target, &keeper);
    }

    void RunHeld(const LockedFile& held)
    {
        const OnDisk& disk = held.disk;
        const ReplaceTarget* at = &held.target;
        if (Consider(disk, at) && !request_.dryRun)
        {
            if (Write(disk, at).backupFailed && AskNoBackup(backupError_))
                Write(disk, at);
        }
        else if (request_.dryRun && As<end::Written>(outcome) != nullptr)
        {
            outcome = end::WouldWrite{replaced_};
            return;
        }
        if (!request_.dryRun)
            Sweep(held.target);
    }

    void Run()
    {
        FileSystem& fs = request_.place.fs;
        OnDisk asked = ReadOnDisk(request_.path, fs);
        bool considered = false; // the questions about asked are answered
        for (int round = 0; round < kRounds; ++round)
        {
            if (!considered && !Consider(asked))
            {
                if (asked.error == 0 && !request_.dryRun)
                    SweepUnderTheLock();
                return;
            }
            considered = true;
            if (request_.dryRun)
            {
                outcome = end::WouldWrite{replaced_};
                return;
            }
            LockedFile held = LockAndRead(request_.path, fs, &asked);
            if (held.lockError != 0)
            {
                // A new file's folder that is not there: the file cannot be made.
                const int error = held.lockError;
                if (!asked.id.exists && (error == ENOENT || error == ENOTDIR))
                    Stop(FailedStep::Replace, {FileStep::Create, error});
                else
                    Stop(FailedStep::Lock, {FileStep::Inspect, error});
                return;
            }
            OnDisk now = std::move(held.disk);
            // Each lock finds the target anew.
            owner_.reset();
            if (SameOnDisk(now, asked))
            {
                const Replaced done = Write(now, &held.target);
                Sweep(held.target);
                const bool again = done.backupFailed || (Changed() && writer_.AgainWhenChanged());
                if (!again)
                    return;
                held.lock.Release();
                // Asked once the lock is let go, and the file read again after.
                if (done.backupFailed && !AskNoBackup(backupError_))
                    return;
                now = ReadOnDisk(request_.path, fs);
            }
            if (!SameOnDisk(now, asked))
            {
                asked = std::move(now);
                considered = false; // asked again about what is there now
            }
        }
        // The file kept changing under the write.
        Stop(FailedStep::Replace, {FileStep::Changed, 0});
    }

    // A write refused before the lock still clears what killed writers left.
    void SweepUnderTheLock()
    {
        WriteLock lock;
        ReplaceTarget target;
        if (request_.place.fs.Lock(request_.path, lock, target) == 0)
            Sweep(target);
    }

    // Until the write ends otherwise: what a writer with no file to read
    // and no questions would end as.
    ReplaceOutcome outcome = end::Written{};

  private:
    const ReplaceRequest& request_;
    ReplaceWriter& writer_;
    SaveAnswers& answers_;
    BackupPolicy policy_;
    std::optional<BackupOwner> owner_;
    std::vector<SaveQuestionKind> answeredYes_;
    bool replaced_ = false; // a file was there
    int backupError_ = 0;   // why the last backup failed
};

} // namespace

FileResult WriteRefusal(const std::string& path, FileSystem& fs)
{
    ReplaceTarget target;
    if (fs.Inspect(path, target) != 0)
        return {};
    return WriteRefusal(target);
}

FileResult WriteRefusal(const ReplaceTarget& target)
{
    if (target.exists && target.access != WriteAccess::Allowed)
        return {FileStep::Access, EACCES, target.access};
    return {};
}

LockedFile LockAndRead(const std::string& path, FileSystem& fs, const OnDisk* seen)
{
    LockedFile held;
    held.lockError = fs.Lock(path, held.lock, held.target);
    if (held.lockError != 0)
        held.disk.error = held.lockError;
    else
        held.disk = ReadOnDisk(held.target, fs, seen);
    return held;
}

Replaced ReplaceKeepingBackup(const std::string& path, std::span<const std::uint8_t> bytes,
                              const OnDisk& expected, BackupPolicy policy, const BackupPlace& place,
                              const ReplaceTarget* target, const BackupOwner* owner)
{
    Replaced done;
    KeepBackup keep(path, expected, place, target, owner);
    done.file =
        ReplaceFile(path, bytes, expected, place.fs,
                    policy == BackupPolicy::Required ? &keep : nullptr, target, &done.placed);
    done.backup = keep.backup;
    done.backupFailed = keep.failed;
    // Also when the newest backup held these bytes already: a write killed
    // between its backup and its replace left one more than are kept.
    if (done.file.ok() && policy == BackupPolicy::Required)
        PruneBackups(done.backup, place);
    return done;
}

ReplaceOutcome LockedReplace(const ReplaceRequest& request, ReplaceWriter& writer,
                             SaveAnswers& answers)
{
    Replace replace(request, writer, answers);
    if (!replace.Before())
        return std::move(replace.outcome);
    if (request.held != nullptr)
        replace.RunHeld(*request.held);
    else
        replace.Run();
    return std::move(replace.outcome);
}

} // namespace tarnwick
