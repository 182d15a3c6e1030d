/*
 * Matches the entries of two slot lists by title and type, then tells how each pair stands and
 * what changed between the lists. MatchEntries finds the pairs, CompareEntries turns them into
 * standings, ChangesBetween sorts those into added, removed and changed, and ChangesToNewer does
 * so along a row of lists. Results carry slot numbers, not records, so they mean something only
 * beside the lists they came from.
 */
#include "image/compare.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace tarnwick
{

std::string_view ListedTitle(const BlockHeader& header)
{
    const auto* bytes = reinterpret_cast<const char*>(header.title.data());
    // A title that fills its field has no NUL: end is then the field's end. The view points into
    // header, which must outlive it.
    const auto end = std::find(header.title.begin(), header.title.end(), 0);
    return {bytes, static_cast<std::size_t>(end - header.title.begin())};
}

std::string TitleText(const BlockHeader& header)
{
    return std::string(ListedTitle(header));
}

bool SameSave(const SlotRecord& a, const SlotRecord& b)
{
    return a.header.type == b.header.type && ListedTitle(a.header) == ListedTitle(b.header);
}

std::vector<int> MatchEntries(const PaneSlots& here, const PaneSlots& there, Matching matching)
{
    const int hereCount = CountSlots(here);
    const int thereCount = CountSlots(there);
    // Each entry's save once, not once for every pair.
    struct Key
    {
        std::size_t hash; // tells most other saves apart in one step
        std::int16_t type;
        std::string_view title;
        // Members compare in the order declared, so hash has to stay first to spare the title
        // comparison.
        bool operator==(const Key&) const = default;
    };
    const auto keys = [](const PaneSlots& slots, int count)
    {
        std::vector<Key> k;
        k.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const BlockHeader& h = At(slots, i).header;
            const std::string_view title = ListedTitle(h);
            // Equal type and title must give equal hashes. The cast keeps a negative type to the
            // low 16 bits: -1 goes in as 65535.
            k.push_back({std::hash<std::string_view>{}(title) ^ static_cast<std::uint16_t>(h.type),
                         h.type, title});
        }
        return k;
    };
    const std::vector<Key> hereKeys = keys(here, hereCount);
    const std::vector<Key> thereKeys = keys(there, thereCount);
    std::vector<int> partner(static_cast<std::size_t>(hereCount), -1);
    std::vector<bool> taken(static_cast<std::size_t>(thereCount), false);
    // Gives each unpaired entry here the first free slot there that fits, and marks that slot
    // taken. For copies X, Y of one save here and Y, X there, the identical pass pairs 0 with 1
    // and 1 with 0; in order alone, 0 goes with 0 and 1 with 1.
    const auto pair = [&](bool identical)
    {
        for (int h = 0; h < hereCount; ++h)
        {
            if (partner[static_cast<std::size_t>(h)] >= 0)
                continue;
            for (int t = 0; t < thereCount; ++t)
            {
                if (taken[static_cast<std::size_t>(t)] ||
                    hereKeys[static_cast<std::size_t>(h)] !=
                        thereKeys[static_cast<std::size_t>(t)] ||
                    (identical && At(here, h) != At(there, t)))
                    continue;
                partner[static_cast<std::size_t>(h)] = t;
                taken[static_cast<std::size_t>(t)] = true;
                break;
            }
        }
    };
    if (matching == Matching::IdenticalFirst)
        pair(true);
    pair(false);
    return partner;
}

std::vector<EntryStanding> CompareEntries(const PaneSlots& here, const PaneSlots& there)
{
    // Copies with the same bytes first: two copies of a save that only stand
    // in another order are the same, not one newer and one older.
    const std::vector<int> partner = MatchEntries(here, there, Matching::IdenticalFirst);
    std::vector<bool> matched(static_cast<std::size_t>(CountSlots(there)), false);
    std::vector<EntryStanding> result;
    for (int h = 0; h < static_cast<int>(partner.size()); ++h)
    {
        EntryStanding s;
        s.here = h;
        s.there = partner[static_cast<std::size_t>(h)];
        if (s.there >= 0)
        {
            matched[static_cast<std::size_t>(s.there)] = true;
            const SlotRecord& a = At(here, h);
            const SlotRecord& b = At(there, s.there);
            // Widened before the subtraction, so that the difference cannot wrap: 100 here against
            // 160 there gives -60, OlderHere.
            s.frames = std::int64_t{a.header.frames} - b.header.frames;
            if (a == b)
                s.standing = Standing::Same;
            else if (s.frames > 0)
                s.standing = Standing::NewerHere;
            else if (s.frames < 0)
                s.standing = Standing::OlderHere;
            else
                s.standing = Standing::Differs;
        }
        result.push_back(s);
    }
    for (int t = 0; t < static_cast<int>(matched.size()); ++t)
    {
        if (!matched[static_cast<std::size_t>(t)])
            result.push_back({Standing::OnlyThere, -1, t, 0});
    }
    return result;
}

EntryChanges ChangesBetween(const PaneSlots& older, const PaneSlots& newer)
{
    EntryChanges changes;
    // newer goes in as here, so OnlyHere means added and positive frames mean play time gained.
    for (const EntryStanding& s : CompareEntries(newer, older))
    {
        if (s.standing == Standing::OnlyHere)
            changes.added.push_back(s.here);
        else if (s.standing == Standing::OnlyThere)
            changes.removed.push_back(s.there);
        else if (s.standing != Standing::Same)
            changes.changed.push_back(s);
    }
    return changes;
}

std::vector<StepChanges> ChangesToNewer(const std::vector<const PaneSlots*>& lists,
                                        const PaneSlots* now)
{
    std::vector<StepChanges> steps(lists.size());
    const PaneSlots* newer = now;
    int newerIndex = -1;
    for (std::size_t i = 0; i < lists.size(); ++i)
    {
        // A list that cannot be compared is passed over, and the one before it stays the base. For
        // lists A, nullptr, C, step 0 compares A with now, step 1 stays unknown and step 2
        // compares C with A, newer being 0. Without now, only step 2 is known.
        if (lists[i] == nullptr)
            continue;
        if (newer != nullptr)
            steps[i] = {true, newerIndex, ChangesBetween(*lists[i], *newer)};
        newer = lists[i];
        newerIndex = static_cast<int>(i);
    }
    return steps;
}

} // namespace tarnwick
