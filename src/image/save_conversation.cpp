#include "image/save_conversation.h"

#include "io/write_lock.h"

#include <algorithm>

namespace tarnwick
{

namespace
{

SaveQuestion Question(SaveQuestionKind kind)
{
    SaveQuestion question;
    question.kind = kind;
    return question;
}

// The first entry of the slots that a read filled with zeros; -1 when none.
int ZeroFilledLine(const PaneSlots& slots, const std::vector<SlotRecord>& zeroFilled)
{
    const int count = CountSlots(slots);
    for (int k = 0; k < count; ++k)
    {
        const SlotRecord& slot = slots[static_cast<std::size_t>(k)];
        if (std::find(zeroFilled.begin(), zeroFilled.end(), slot) != zeroFilled.end())
            return k;
    }
    return -1;
}

class Conversation
{
  public:
    Conversation(const SaveRequest& request, SaveAnswers& answers, SaveOutcome& outcome)
        : request_(request), answers_(answers), outcome_(outcome), policy_(request.policy)
    {
    }

    // True goes ahead; false has set the outcome to the question declined.
    bool Ask(SaveQuestion question)
    {
        question.path = request_.path;
        if (answers_.Ask(question))
            return true;
        outcome_.end = SaveEnd::Declined;
        outcome_.declined = std::move(question);
        return false;
    }

    // The questions about the file the save would replace.
    bool AskAboutFile(const OnDisk& disk)
    {
        if (!disk.id.exists)
            return true;
        const OnDisk* loaded = request_.loaded;
        if (loaded != nullptr && loaded->error == 0 && !SameOnDisk(*loaded, disk) &&
            !Ask(Question(SaveQuestionKind::ChangedOnDisk)))
            return false;
        if (disk.bytes.empty() || !HasMagic(disk.bytes))
        {
            SaveQuestion question = Question(SaveQuestionKind::NotAnImage);
            question.empty = disk.bytes.empty();
            if (!Ask(std::move(question)))
                return false;
        }
        else if (const Unshown unshown = ParseImage(disk.bytes).unshown; unshown.dropsBytes())
        {
            SaveQuestion question = Question(SaveQuestionKind::DropsBlocks);
            question.unshown = unshown;
            if (!Ask(std::move(question)))
                return false;
        }
        return Ask(Question(SaveQuestionKind::Overwrite));
    }

    // Whether the file it would replace can be kept, asked about now when
    // it cannot: a dry run writes nothing, and a question asked later would
    // be open while the lock holds up every other writer.
    bool CanKeep(const OnDisk& disk)
    {
        if (policy_ != BackupPolicy::Required || !disk.id.exists)
            return true;
        const int error = CanBackUp(disk, request_.place);
        if (error == 0)
            return true;
        SaveQuestion question = Question(SaveQuestionKind::NoBackup);
        question.folder = request_.place.folder;
        question.error = error;
        if (!Ask(std::move(question)))
            return false;
        policy_ = BackupPolicy::None;
        return true;
    }

    // The replace of exactly what disk holds, under the lock.
    void Write(const OnDisk& disk)
    {
        const SaveRequest& r = request_;
        SaveResult result = SaveDestination(r.slots, r.path, disk, policy_, r.place);
        if (result.status == SaveStatus::BackupFailed)
        {
            SaveQuestion question = Question(SaveQuestionKind::NoBackup);
            question.folder = r.place.folder;
            question.error = result.backup.error;
            if (!Ask(std::move(question)))
            {
                outcome_.result = result;
                return;
            }
            result = SaveDestination(r.slots, r.path, disk, BackupPolicy::None, r.place);
        }
        outcome_.result = result;
        switch (result.status)
        {
        case SaveStatus::Ok:
            outcome_.end = SaveEnd::Saved;
            // What the next save compares the file with.
            outcome_.saved = ReadOnDisk(r.path, r.place.fs);
            outcome_.saved.bytes = BuildImage(r.slots);
            break;
        case SaveStatus::TooLarge:
            outcome_.end = SaveEnd::TooLarge;
            break;
        case SaveStatus::BackupFailed:
            outcome_.end = SaveEnd::BackupFailed;
            outcome_.declined.folder = r.place.folder;
            break;
        case SaveStatus::Changed:
            outcome_.end = SaveEnd::Changed;
            break;
        case SaveStatus::NotWritable:
            outcome_.end = SaveEnd::NotWritable;
            break;
        case SaveStatus::FileError:
            outcome_.end = SaveEnd::FileError;
            break;
        }
    }

  private:
    const SaveRequest& request_;
    SaveAnswers& answers_;
    SaveOutcome& outcome_;
    BackupPolicy policy_;
};

} // namespace

bool YesMayLose(SaveQuestionKind kind)
{
    return kind != SaveQuestionKind::Overwrite;
}

SaveCheck CheckSave(const PaneSlots& slots)
{
    SaveCheck check;
    check.blockBytes = WrittenBlockBytes(slots);
    check.hidden = FindHiddenEntries(slots);
    if (check.blockBytes > kMaxBlockBytes)
        check.refusal = SaveRefusal::TooLarge;
    else if (check.hidden.line >= 0)
        check.refusal = SaveRefusal::HidesEntries;
    return check;
}

SaveOutcome RunSave(const SaveRequest& request, SaveAnswers& answers)
{
    SaveOutcome outcome;
    Conversation talk(request, answers, outcome);

    // Refused before the questions, so the user is not asked about a save
    // that would not be written anyway.
    const SaveCheck check = CheckSave(request.slots);
    outcome.blockBytes = check.blockBytes;
    if (check.refusal == SaveRefusal::TooLarge)
    {
        outcome.end = SaveEnd::TooLarge;
        return outcome;
    }
    if (check.refusal == SaveRefusal::HidesEntries)
    {
        SaveQuestion question = Question(SaveQuestionKind::HidesEntries);
        question.hidden = check.hidden;
        if (!talk.Ask(std::move(question)))
            return outcome;
    }
    if (const int line = ZeroFilledLine(request.slots, request.zeroFilled); line >= 0)
    {
        SaveQuestion question = Question(SaveQuestionKind::ZeroFilled);
        question.line = line;
        if (!talk.Ask(std::move(question)))
            return outcome;
    }

    if (request.held != nullptr)
    {
        if (request.held->error != 0)
        {
            outcome.end = SaveEnd::CannotRead;
            outcome.error = request.held->error;
            return outcome;
        }
        if (!talk.AskAboutFile(*request.held))
            return outcome;
        if (request.dryRun)
        {
            if (talk.CanKeep(*request.held))
                outcome.end = SaveEnd::WouldSave;
        }
        else
            talk.Write(*request.held);
        return outcome;
    }

    // The questions are asked without the lock, so that an open question
    // holds up no other writer; what they were about is checked once it is
    // taken, and a file that changed meanwhile is asked about again.
    OnDisk asked = ReadOnDisk(request.path, request.place.fs);
    for (;;)
    {
        if (asked.error != 0)
        {
            outcome.end = SaveEnd::CannotRead;
            outcome.error = asked.error;
            return outcome;
        }
        if (!talk.AskAboutFile(asked) || !talk.CanKeep(asked))
            return outcome;
        if (request.dryRun)
        {
            outcome.end = SaveEnd::WouldSave;
            return outcome;
        }
        WriteLock lock;
        if (const int error = LockForWrite(request.path, lock); error != 0)
        {
            outcome.end = SaveEnd::CannotLock;
            outcome.error = error;
            return outcome;
        }
        OnDisk now = ReadOnDisk(request.path, request.place.fs);
        if (SameOnDisk(now, asked))
        {
            talk.Write(now);
            return outcome;
        }
        asked = std::move(now);
    }
}

} // namespace tarnwick
