// The three-way merge of a destination: the window's own edits since Load
// applied to the file as another writer (the emulator) has left it since.
#pragma once

#include "image/compare.h"
#include "image/slot_table.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick
{

// loaded is what the window read, edited what it holds now, now the file's
// entries as they are. The result holds the file's entries with the
// window's edits: the entries it added (once when the file gained the same
// bytes), the ones it deleted where the file still holds them unchanged,
// its changes to entries the file left alone, and its order; an entry the
// file gained stands after the one it follows in the file.
MergeResult MergeEdits(const PaneSlots& loaded, const PaneSlots& edited, const PaneSlots& now);

// The same against the bytes of the file now, which must still be an image.
MergeResult MergeWithFile(const PaneSlots& loaded, const PaneSlots& edited,
                          std::span<const std::uint8_t> now);

} // namespace tarnwick
