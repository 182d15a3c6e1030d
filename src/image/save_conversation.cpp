#include "image/save_conversation.h"

#include "image/locked_replace.h"

#include <algorithm>

namespace tarnwick
{

namespace
{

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

// The save's part in the locked replace: its questions about the file it
// would replace, and the image of the destination.
class SaveWriter : public ReplaceWriter
{
  public:
    explicit SaveWriter(const SaveRequest& request) : request_(request) {}

    bool Consider(const OnDisk& disk, Questions& questions) override
    {
        if (!disk.id.exists)
            return true;
        const OnDisk* loaded = request_.loaded;
        // Changed means other bytes: a file touched, or written again with the
        // same bytes, still holds what Load read.
        if (loaded != nullptr && loaded->error == 0 && loaded->bytes != disk.bytes &&
            !questions.Ask(ask::ChangedOnDisk{}))
            return false;
        if (disk.bytes.empty() || !HasMagic(disk.bytes))
            return questions.Ask(ask::NotAnImage{disk.bytes.empty()}) &&
                   questions.Ask(ask::Overwrite{});
        const ParsedImage there = ParseImage(disk.bytes);
        if (there.unshown.dropsBytes() && !questions.Ask(ask::DropsBlocks{there.unshown}))
            return false;
        if (request_.otherFile)
            return questions.Ask(
                ask::ReplacesOther{CountSlots(there.slots), CountSlots(request_.slots)});
        return questions.Ask(ask::Overwrite{});
    }

    std::vector<std::uint8_t> BytesFor(const OnDisk&) override
    {
        return BuildImage(request_.slots);
    }

  private:
    const SaveRequest& request_;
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

ReplaceOutcome RunSave(const SaveRequest& request, SaveAnswers& answers)
{
    // Refused before the questions, so the user is not asked about a save
    // that would not be written anyway.
    const SaveCheck check = CheckSave(request.slots);
    if (check.refusal == SaveRefusal::TooLarge)
        return end::Refused{refuse::TooLarge{check.blockBytes}};
    if (const FileResult refused = request.heldTarget != nullptr
                                       ? WriteRefusal(*request.heldTarget)
                                       : WriteRefusal(request.path, request.place.fs);
        !refused.ok())
        return end::Refused{refuse::NotWritable{refused}};
    // The questions about the destination itself, asked once.
    std::vector<Asked> first;
    if (check.refusal == SaveRefusal::HidesEntries)
        first.emplace_back(ask::HidesEntries{check.hidden});
    if (const int line = ZeroFilledLine(request.slots, request.zeroFilled); line >= 0)
        first.emplace_back(ask::ZeroFilled{line});
    for (Asked& what : first)
    {
        SaveQuestion question{request.path, std::move(what)};
        if (!answers.Ask(question))
            return end::Declined{std::move(question)};
    }

    ReplaceRequest replace{request.path, request.place};
    replace.policy = request.policy;
    replace.dryRun = request.dryRun;
    replace.held = request.held;
    replace.heldTarget = request.heldTarget;
    SaveWriter writer(request);
    return LockedReplace(replace, writer, answers);
}

} // namespace tarnwick
