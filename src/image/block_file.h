// A block file: one entry on its own, the bytes an image holds for it (its
// 48-byte header, then its body), so that it can go from one image into
// another.
#pragma once

#include "image/backups.h"
#include "image/block_file_read.h"
#include "image/locked_replace.h"
#include "image/questions.h"
#include "image/safe_save.h"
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

// Takes the bytes as a block file; length is the whole file's, of which
// bytes may hold only the first part.
BlockFileRead ParseBlockFile(std::span<const std::uint8_t> bytes, std::int64_t length);

// Reads the file at path as a block file.
BlockFileRead ReadBlockFile(const std::string& path, FileSystem& fs);

// Writes entry as a block file at path, replacing path whole.
FileResult WriteBlockFile(const std::string& path, const SlotRecord& entry, FileSystem& fs);

// Whether import would take the entry back from a block file; ok when so.
BlockFileRead CheckExportable(const SlotRecord& entry);

struct ExportRequest
{
    ExportRequest(const SlotRecord& what, std::string file, std::string image, BackupPlace backups)
        : entry(what), path(std::move(file)), imagePath(std::move(image)), place(std::move(backups))
    {
    }

    const SlotRecord& entry;
    std::string path;      // the block file to write
    std::string imagePath; // where the entry is read from, never replaced by it
    // Other images open beside it, such as the window's other pane: never
    // replaced by an export either.
    std::vector<std::string> openImages;
    BackupPlace place; // where a file it replaces is kept
    BackupPolicy policy = BackupPolicy::Required;
    bool dryRun = false; // everything but the write
};

// Writes the entry as a block file through the locked replace: only one that
// import takes back, never over the image it comes from, an existing file
// only when the answers say so and once it is kept as a backup.
ReplaceOutcome RunExport(const ExportRequest& request, SaveAnswers& answers);

} // namespace tarnwick
