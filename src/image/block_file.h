// A block file: one entry on its own, the bytes an image holds for it (its
// 48-byte header, then its body), so that it can go from one image into
// another.
#pragma once

#include "image/slot_table.h"
#include "io/file_system.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarnwick
{

// The name a block file carries, and what the file dialogs offer.
inline constexpr const char* kBlockFileExtension = ".blk";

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

// Takes the bytes as a block file; length is the whole file's, of which
// bytes may hold only the first part.
BlockFileRead ParseBlockFile(std::span<const std::uint8_t> bytes, std::int64_t length);

// Reads the file at path as a block file.
BlockFileRead ReadBlockFile(const std::string& path);

// Writes entry as a block file at path, replacing path whole.
FileResult WriteBlockFile(const std::string& path, const SlotRecord& entry,
                          FileSystem& fs = RealFileSystem());

} // namespace tarnwick
