#include "edit/copy_newer.h"

#include "edit/pane_edits.h"
#include "image/compare.h"
#include "image/save_image.h"

namespace tarnwick
{

CopyNewerResult CopyNewer(const PaneSlots& source, PaneSlots& dest, NewerScope scope)
{
    CopyNewerResult result;
    // Judged against the destination as it was, so an entry appended here is
    // never taken for the counterpart of a later source entry.
    const std::vector<EntryStanding> standings = CompareEntries(source, dest);
    for (const EntryStanding& s : standings)
    {
        if (s.standing == Standing::Differs)
            result.differing.push_back({s.here, s.there});
        const bool wanted = s.standing == Standing::OnlyHere ||
                            (s.standing == Standing::NewerHere && scope == NewerScope::NewAndNewer);
        if (!wanted)
            continue;
        const SlotRecord& entry = At(source, s.here);
        const bool replaces = s.standing == Standing::NewerHere;
        const int count = CountSlots(dest);
        // A replacement adds no entry: only its title is judged.
        const CopyRefusal rule = CheckCopy(replaces ? 0 : count, TitleText(entry.header));
        NewerCopy copy{s.here, replaces ? s.there : count};
        if (rule != CopyRefusal::None)
        {
            result.refused.push_back(
                {{s.here, s.there},
                 rule == CopyRefusal::Cfg ? NewerRefusal::Cfg : NewerRefusal::Limit});
            continue;
        }
        const std::int32_t bytesBefore = WrittenBlockBytes(dest);
        SlotRecord& target = At(dest, copy.dest);
        SlotRecord before = target;
        target = entry;
        // A destination that no longer fits in an image could not be saved;
        // one that did not fit already may still shrink.
        const std::int32_t bytesAfter = WrittenBlockBytes(dest);
        if (bytesAfter > kMaxBlockBytes && bytesAfter > bytesBefore)
        {
            target = std::move(before);
            result.refused.push_back({{s.here, s.there}, NewerRefusal::Space});
            continue;
        }
        (replaces ? result.replaced : result.copied).push_back(copy);
    }
    return result;
}

} // namespace tarnwick
