// Copy Newer: every source entry that the destination lacks or holds an
// older copy of, brought over in one edit.
#pragma once

#include "image/compare.h"
#include "image/slot_table.h"

#include <vector>

namespace tarnwick
{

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
