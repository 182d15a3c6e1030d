// What a read of a file as a block file found, apart from the code that
// reads and writes block files, so that a writer's refusal can carry it.
#pragma once

#include "image/slot_table.h"

#include <cstdint>

namespace tarnwick
{

// Why a file is not taken as a block file, first check first.
enum class BlockFileStatus
{
    Ok,
    CannotOpen,
    CannotRead,
    Empty,
    TooShort,     // fewer bytes than a header
    Image,        // a whole image's magic at its start
    TooLong,      // more bytes than any block's size field can say
    SizeMismatch, // its header's size is not its length
    NoBody,       // a header alone, which an image's chain would end at
};

struct BlockFileRead
{
    BlockFileStatus status = BlockFileStatus::Ok;
    int error = 0;           // errno, for CannotOpen and CannotRead
    std::int64_t length = 0; // of the whole file
    SlotRecord block;        // for Ok; its header also for SizeMismatch and NoBody

    bool ok() const { return status == BlockFileStatus::Ok; }
};

} // namespace tarnwick
