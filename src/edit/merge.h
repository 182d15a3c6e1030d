// The three-way merge of a destination: the window's own edits since Load
// applied to the file as another writer (the emulator) has left it since.
#pragma once

#include "image/slot_table.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick
{

enum class MergeStatus
{
    Merged,
    TooMany,    // the result would hold more than 40 entries
    TooLarge,   // the result would not fit in an image
    NotAnImage, // the file is no longer an image: empty, or no magic
    CannotRead, // the file could not be read (error says why)
};

struct MergeResult
{
    MergeStatus status = MergeStatus::Merged;
    PaneSlots slots{}; // the result, for Merged; slot 40 empty
    int entries = 0;   // how many the result holds, also when refused
    std::int32_t blockBytes = 0;
    int error = 0; // errno, for CannotRead

    // What became of the window's edits, as entries of the result or of
    // what the window held.
    std::vector<SlotRecord> added;   // entries the window added
    std::vector<SlotRecord> removed; // entries the window deleted, gone from the file too
    std::vector<SlotRecord> changed; // the window's copy of an entry the file had left alone
    // An entry the window deleted that the file changed since: the file's
    // copy stays.
    std::vector<SlotRecord> keptChanged;
    // An entry both changed: the file's copy stays, the window's is not
    // taken.
    std::vector<SlotRecord> notTaken;
    // An entry the window changed that the file no longer holds: the
    // window's copy stays.
    std::vector<SlotRecord> keptRemoved;
};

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
