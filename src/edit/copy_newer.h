// Copy Newer: every source entry that the destination lacks or holds an
// older copy of, brought over in one edit.
#pragma once

#include "image/slot_table.h"

#include <vector>

namespace tarnwick
{

// Why one entry was not brought over.
enum class NewerRefusal
{
    Cfg,   // its listed title is exactly "CFG", as the copy refuses
    Limit, // the destination holds 40 entries already, as the copy refuses
    Space, // the destination would no longer fit in an image
};

struct NewerCopy
{
    int source = -1; // the source slot
    int dest = -1;   // where it went, or the entry it would have replaced (-1: none)
};

struct NewerRefused
{
    NewerCopy entry;
    NewerRefusal refusal = NewerRefusal::Cfg;
};

struct CopyNewerResult
{
    std::vector<NewerCopy> copied;   // appended after the last entry
    std::vector<NewerCopy> replaced; // an older copy replaced where it stood
    std::vector<NewerRefused> refused;
    // Source entries left alone because the destination's copy has the same
    // play time but other bytes: neither is known to be newer.
    std::vector<NewerCopy> differing;

    bool changed() const { return !copied.empty() || !replaced.empty(); }
};

enum class NewerScope
{
    NewAndNewer, // also replaces an older destination copy
    NewOnly,     // only what the destination lacks
};

// Brings every source entry that is new or newer than its destination
// counterpart into dest, in source order: an older destination entry is
// replaced where it stands, a new one appended. Each entry is judged by the
// copy's rule; one refused does not stop the others.
// NewOnly leaves the destination's copies of a save as they are.
CopyNewerResult CopyNewer(const PaneSlots& source, PaneSlots& dest,
                          NewerScope scope = NewerScope::NewAndNewer);

} // namespace tarnwick
