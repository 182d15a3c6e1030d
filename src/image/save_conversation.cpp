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
    // Matches by equality and not by position, so an entry that has moved within the pane since
    // the read is still found.
    const int count = CountSlots(slots);
    for (int k = 0; k < count; ++k)
    {
        const SlotRecord& slot = slots[static_cast<std::size_t>(k)];
        if (std::find(zeroFilled.begin(), zeroFilled.end(), slot) != zeroFilled.end())
            return k;
    }
    return -1;
}

// The save's part in the locked replace: the refusal and questions of the
// destination, those of the file it would replace, and the image of the
// destination.
class SaveWriter : public ReplaceWriter
{
  public:
    explicit SaveWriter(const SaveRequest& request)
        : request_(request), check_(CheckSave(request.slots))
    {
    }

    // Refused before the questions, so the user is not asked about a save
    // that would not be written anyway.
    std::optional<Refusal> Refuses() override
    {
        if (check_.refusal == SaveRefusal::TooLarge)
            return refuse::TooLarge{check_.blockBytes};
        return std::nullopt;
    }

    std::vector<Asked> OwnQuestions() override
    {
        std::vector<Asked> asked;
        if (check_.refusal == SaveRefusal::HidesEntries)
            asked.emplace_back(ask::HidesEntries{check_.hidden});
        if (const int line = ZeroFilledLine(request_.slots, request_.zeroFilled); line >= 0)
            asked.emplace_back(ask::ZeroFilled{line});
        return asked;
    }

    Raised Consider(const OnDisk& disk) override
    {
        Raised raised;
        if (!disk.id.exists)
            return raised;
        std::vector<Asked>& asked = raised.questions;
        const OnDisk* loaded = request_.loaded;
        // Changed means other bytes: a file touched, or written again with the
        // same bytes, still holds what Load read.
        if (loaded != nullptr && loaded->error == 0 && loaded->bytes != disk.bytes)
            asked.emplace_back(ask::ChangedOnDisk{});
        if (disk.bytes.empty() || !HasMagic(disk.bytes))
        {
            asked.emplace_back(ask::NotAnImage{disk.bytes.empty()});
            asked.emplace_back(ask::Overwrite{});
            return raised;
        }
        const ParsedImage there = ParseImage(disk.bytes);
        if (there.unshown.dropsBytes())
            asked.emplace_back(ask::DropsBlocks{there.unshown});
        if (request_.otherFile)
            asked.emplace_back(
                ask::ReplacesOther{CountSlots(there.slots), CountSlots(request_.slots)});
        else
            asked.emplace_back(ask::Overwrite{});
        return raised;
    }

    std::vector<std::uint8_t> BytesFor(const OnDisk&) override
    {
        // BuildImage gives an empty vector when the blocks do not fit; RunSave has refused that
        // case before a writer exists.
        return BuildImage(request_.slots);
    }

  private:
    const SaveRequest& request_;
    SaveCheck check_;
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
    ReplaceRequest replace{request.path, request.place};
    replace.policy = request.policy;
    replace.dryRun = request.dryRun;
    replace.held = request.held;
    SaveWriter writer(request);
    return LockedReplace(replace, writer, answers);
}

} // namespace tarnwick
