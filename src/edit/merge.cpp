#include "edit/merge.h"

#include "image/compare.h"
#include "image/save_image.h"

#include <algorithm>

namespace tarnwick
{

namespace
{

// Which entry of one list each entry of the other is matched with.
std::vector<int> Inverse(const std::vector<int>& partner, int count)
{
    std::vector<int> inverse(static_cast<std::size_t>(count), -1);
    for (std::size_t k = 0; k < partner.size(); ++k)
    {
        if (partner[k] >= 0)
            inverse[static_cast<std::size_t>(partner[k])] = static_cast<int>(k);
    }
    return inverse;
}

// One entry of the result, and the entry of the file it stands for.
struct Item
{
    SlotRecord entry;
    int inFile = -1;
};

} // namespace

MergeResult MergeEdits(const PaneSlots& loaded, const PaneSlots& edited, const PaneSlots& now)
{
    MergeResult r;
    const int loadedCount = CountSlots(loaded);
    const int nowCount = CountSlots(now);
    const std::vector<int> editedBase = MatchEntries(edited, loaded, Matching::IdenticalFirst);
    const std::vector<int> nowBase = MatchEntries(now, loaded, Matching::IdenticalFirst);
    const std::vector<int> baseEdited = Inverse(editedBase, loadedCount);
    const std::vector<int> baseNow = Inverse(nowBase, loadedCount);

    std::vector<bool> placed(static_cast<std::size_t>(nowCount), false);
    std::vector<Item> items;

    // The window's entries in the window's order.
    for (std::size_t e = 0; e < editedBase.size(); ++e)
    {
        const SlotRecord& mine = At(edited, static_cast<int>(e));
        const int base = editedBase[e];
        if (base < 0)
        {
            // Added here; the file may have gained the very same bytes.
            int same = -1;
            for (int t = 0; t < nowCount && same < 0; ++t)
            {
                if (nowBase[static_cast<std::size_t>(t)] < 0 &&
                    !placed[static_cast<std::size_t>(t)] && At(now, t) == mine)
                    same = t;
            }
            if (same >= 0)
                placed[static_cast<std::size_t>(same)] = true;
            else
                r.added.push_back(mine);
            items.push_back({mine, same});
            continue;
        }
        const SlotRecord& before = At(loaded, base);
        const bool changedHere = mine != before;
        const int t = baseNow[static_cast<std::size_t>(base)];
        if (t < 0)
        {
            // The file no longer holds it: gone, unless the window changed it.
            if (changedHere)
            {
                r.keptRemoved.push_back(mine);
                items.push_back({mine, -1});
            }
            continue;
        }
        placed[static_cast<std::size_t>(t)] = true;
        const SlotRecord& theirs = At(now, t);
        if (!changedHere || theirs == mine)
            items.push_back({theirs, t});
        else if (theirs == before)
        {
            r.changed.push_back(mine);
            items.push_back({mine, t});
        }
        else
        {
            r.notTaken.push_back(mine);
            items.push_back({theirs, t});
        }
    }

    // The entries the window deleted.
    for (int base = 0; base < loadedCount; ++base)
    {
        const int t = baseNow[static_cast<std::size_t>(base)];
        if (baseEdited[static_cast<std::size_t>(base)] >= 0 || t < 0)
            continue;
        if (At(now, t) == At(loaded, base))
        {
            placed[static_cast<std::size_t>(t)] = true;
            r.removed.push_back(At(loaded, base));
        }
        else
            r.keptChanged.push_back(At(now, t));
    }

    // What the file holds that the window never saw: after the entry it
    // follows in the file.
    for (int t = 0; t < nowCount; ++t)
    {
        if (placed[static_cast<std::size_t>(t)])
            continue;
        auto at = items.begin();
        for (auto it = items.begin(); it != items.end(); ++it)
        {
            if (it->inFile >= 0 && it->inFile < t)
                at = it + 1;
        }
        items.insert(at, {At(now, t), t});
    }

    r.entries = static_cast<int>(items.size());
    for (const Item& item : items)
        r.blockBytes += kHeaderSize + static_cast<std::int32_t>(item.entry.data.size());
    if (r.entries > kMaxEntries)
        r.status = MergeStatus::TooMany;
    else if (r.blockBytes > kMaxBlockBytes)
        r.status = MergeStatus::TooLarge;
    else
    {
        for (SlotRecord& slot : r.slots)
            ClearSlot(slot);
        for (std::size_t k = 0; k < items.size(); ++k)
            r.slots[k] = std::move(items[k].entry);
    }
    return r;
}

MergeResult MergeWithFile(const PaneSlots& loaded, const PaneSlots& edited,
                          std::span<const std::uint8_t> now)
{
    if (now.empty() || !HasMagic(now))
    {
        MergeResult r;
        r.status = MergeStatus::NotAnImage;
        return r;
    }
    const ParsedImage file = ParseImage(now);
    MergeResult r = MergeEdits(loaded, edited, file.slots);
    if (!file.unshown.moreThan40())
        return r;
    // The blocks past the 40th are the file's too, never seen by the window:
    // the result would hold each of them besides.
    for (const ChainLink& link : WalkChain(now).links)
    {
        if (link.link != Link::End)
            ++r.entries;
    }
    r.entries -= kMaxEntries;
    r.status = MergeStatus::TooMany;
    r.slots = {};
    return r;
}

} // namespace tarnwick
