// How a test looks at a writer's outcome: one word for each way a write
// ends, under the names the tests have always used for each writer (a save
// ends Saved, a restore Ok, a setting Ok: all Written).
#pragma once

#include "image/locked_replace.h"
#include "image/save_conversation.h"

#include <cerrno>
#include <optional>
#include <ostream>

namespace tarnwick::test
{

enum class End
{
    Written,
    Saved = Written,
    Ok = Written,
    WouldWrite,
    Declined,
    BackupFailed, // the question about a file that could not be kept, answered No
    TooLarge,     // the entries do not fit, or a settings file too large to read
    NotABlock,
    OverItsImage,
    OverAnOpenImage,
    NoSuchBackup,
    Gone,
    UnsureImage,
    NotWhole,
    NotWritable,
    BadValue,
    BadName,
    CannotRead, // the file there
    CannotLock,
    Changed,
    FileError,
    CannotList,
    CannotReadBackup,
};

inline End EndOf(const ReplaceOutcome& outcome)
{
    return std::visit(
        Each{
            [](const end::Written&) { return End::Written; },
            [](const end::WouldWrite&) { return End::WouldWrite; },
            [](const end::Declined& d) {
                return d.question.kind() == SaveQuestionKind::NoBackup ? End::BackupFailed
                                                                       : End::Declined;
            },
            [](const end::Refused& r)
            {
                return std::visit(
                    Each{
                        [](const refuse::TooLarge&) { return End::TooLarge; },
                        [](const refuse::NotABlock&) { return End::NotABlock; },
                        [](const refuse::OverItsImage&) { return End::OverItsImage; },
                        [](const refuse::OverAnOpenImage&) { return End::OverAnOpenImage; },
                        [](const refuse::NoSuchBackup&) { return End::NoSuchBackup; },
                        [](const refuse::Gone&) { return End::Gone; },
                        [](const refuse::UnsureImage&) { return End::UnsureImage; },
                        [](const refuse::NotWhole&) { return End::NotWhole; },
                        [](const refuse::NotWritable&) { return End::NotWritable; },
                        [](const refuse::BadValue&) { return End::BadValue; },
                        [](const refuse::BadName&) { return End::BadName; },
                    },
                    r.why);
            },
            [](const end::Failed& f)
            {
                switch (f.step)
                {
                case FailedStep::ReadThere:
                    return f.file.error == EFBIG ? End::TooLarge : End::CannotRead;
                case FailedStep::Lock:
                    return End::CannotLock;
                case FailedStep::ListBackups:
                    return End::CannotList;
                case FailedStep::ReadBackup:
                    return End::CannotReadBackup;
                case FailedStep::Replace:
                    break;
                }
                return f.file.failed == FileStep::Changed ? End::Changed : End::FileError;
            },
        },
        outcome);
}

// A check that refuses or lets the write go ahead.
inline End EndOf(const std::optional<Refusal>& refusal)
{
    return refusal ? EndOf(end::Refused{*refusal}) : End::Written;
}

// The file step of an outcome that stopped at one: the refusal's or the
// failure's; none for the others.
inline FileResult FileOf(const ReplaceOutcome& outcome)
{
    if (const auto* failed = As<end::Failed>(outcome))
        return failed->file;
    if (const auto* refused = RefusalAs<refuse::NotWritable>(outcome))
        return refused->file;
    return {};
}

// What became of the replaced file, for an outcome that wrote.
inline BackupResult BackupOf(const ReplaceOutcome& outcome)
{
    const auto* written = As<end::Written>(outcome);
    return written != nullptr ? written->backup : BackupResult{};
}

// Yes to every question but the one about a backup that cannot be kept:
// the user who names the file and means to replace it, keeping a backup.
class YesKeepingBackups : public SaveAnswers
{
  public:
    bool Ask(const SaveQuestion& question) override
    {
        return question.kind() != SaveQuestionKind::NoBackup;
    }
};

// A save of slots over path through the one save there is, with every
// question but the backup's answered Yes.
struct SaveEnded
{
    End status = End::Written;
    std::int32_t blockBytes = 0; // what the destination holds
    FileResult file;             // the refusal's or failure's step
    BackupResult backup;         // what became of the replaced file
};
inline SaveEnded SaveOver(const PaneSlots& slots, const std::string& path, BackupPolicy policy,
                          const BackupPlace& place)
{
    SaveRequest request(slots, path, place);
    request.policy = policy;
    YesKeepingBackups yes;
    const ReplaceOutcome outcome = RunSave(request, yes);
    SaveEnded ended{EndOf(outcome), WrittenBlockBytes(slots), FileOf(outcome), BackupOf(outcome)};
    // A file that could not be looked at is a failed write, as any other.
    if (ended.status == End::CannotRead || ended.status == End::CannotLock)
        ended.status = End::FileError;
    if (const SaveQuestion* declined = DeclinedQuestion(outcome))
    {
        // The backup that could not be made, as the step that failed.
        if (const auto* noBackup = declined->as<ask::NoBackup>())
        {
            ended.backup.error = noBackup->error;
            ended.file = {FileStep::Create, noBackup->error};
        }
    }
    return ended;
}

inline void PrintTo(End end, std::ostream* out)
{
    *out << "End " << static_cast<int>(end);
}

} // namespace tarnwick::test

namespace tarnwick
{
// The names each writer's tests use for the same ends.
using SaveEnd = test::End;
using SaveStatus = test::End;
using ExportEnd = test::End;
using RestoreStatus = test::End;
using SettingStatus = test::End;
} // namespace tarnwick
