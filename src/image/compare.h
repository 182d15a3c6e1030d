// Which of two copies of a save is newer: two images compared entry by entry.
#pragma once

#include "image/slot_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

// A title as listed: its bytes up to the first NUL.
std::string_view ListedTitle(const BlockHeader& header);
std::string TitleText(const BlockHeader& header);

// Two entries are the same save when their titles (up to the first NUL) and
// their types match, whatever their play time and bytes.
bool SameSave(const SlotRecord& a, const SlotRecord& b);

// How an entry of one list (here) stands against the other (there).
enum class Standing
{
    OnlyHere,  // no entry there is the same save
    OnlyThere, // an entry there that no entry here is the same save as
    Same,      // the same bytes, header and body
    NewerHere, // more play time here
    OlderHere, // less play time here
    Differs,   // the same play time, other bytes
};

struct EntryStanding
{
    Standing standing = Standing::OnlyHere;
    int here = -1;  // slot here; -1 for OnlyThere
    int there = -1; // slot there; -1 for OnlyHere
    // Play time here minus play time there, in frames; 0 when either is
    // missing. Wide enough for any two 32-bit play times.
    std::int64_t frames = 0;

    friend bool operator==(const EntryStanding&, const EntryStanding&) = default;
};

// Every entry of both lists: here's in their order, each with its
// counterpart there, then there's entries that none here matched, in their
// order. A save that appears several times is matched copy for copy where
// the bytes are the same, and the rest in order: the first here with the
// first there, and so on.
std::vector<EntryStanding> CompareEntries(const PaneSlots& here, const PaneSlots& there);

enum class Matching
{
    InOrder,        // the k-th of a save here with its k-th there
    IdenticalFirst, // entries with the same bytes first, then the rest in order
};

// For each of here's entries, the slot there of the same save it is matched
// with, -1 when none. IdenticalFirst keeps an unchanged entry with its copy
// when the other of a save that appears twice has gone or moved.
std::vector<int> MatchEntries(const PaneSlots& here, const PaneSlots& there,
                              Matching matching = Matching::InOrder);

// What changed from older to newer, as a save turns one into the other.
struct EntryChanges
{
    std::vector<int> added;   // slots of newer that older lacks
    std::vector<int> removed; // slots of older that newer lacks
    // Saves in both with other bytes: here is newer's slot, there older's,
    // frames the play time gained.
    std::vector<EntryStanding> changed;

    bool none() const { return added.empty() && removed.empty() && changed.empty(); }
};

EntryChanges ChangesBetween(const PaneSlots& older, const PaneSlots& newer);

// What each of a row of lists changed into: lists come newest first, as an
// image's backups do, nullptr for one that cannot be compared (not a whole
// image); now is the image as it is, nullptr when it cannot be read.
struct StepChanges
{
    bool known = false; // false: the list or everything newer cannot be compared
    int newer = -1;     // the list it is compared with; -1 is now
    EntryChanges changes;
};

// Each list against the next newer one that can be compared, the newest
// against now.
std::vector<StepChanges> ChangesToNewer(const std::vector<const PaneSlots*>& lists,
                                        const PaneSlots* now);

} // namespace tarnwick
