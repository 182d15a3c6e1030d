// A block file: one entry on its own, the bytes an image holds for it (its
// 48-byte header, then its body), so that it can go from one image into
// another.
#pragma once

#include "image/backups.h"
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

enum class ExportEnd
{
    Written,
    WouldWrite,      // a dry run that would have written
    NotABlock,       // import would not take the entry back; nothing written
    OverItsImage,    // path is the image the entry is read from; nothing written
    OverAnOpenImage, // path is one of the other open images; nothing written
    Declined,        // a question answered No; nothing written
    CannotRead,      // the file there could not be read; nothing written
    CannotLock,
    BackupFailed, // the file there could not be kept; nothing written
    Changed,      // the file changed while it was being written; nothing written
    NotWritable,  // read-only or not the user's; nothing written
    FileError,
};

struct ExportOutcome
{
    ExportEnd end = ExportEnd::Written;
    BlockFileRead back;    // NotABlock: why the written file would be refused
    SaveQuestion declined; // Declined: the question answered No
    int error = 0;         // errno: CannotRead, CannotLock, BackupFailed
    bool replaced = false; // a file was there
    BackupResult backup;   // what became of the file replaced
    FileResult file;       // Changed, NotWritable, FileError
};

// Writes the entry as a block file through the locked replace: only one that
// import takes back, never over the image it comes from, an existing file
// only when the answers say so and once it is kept as a backup.
ExportOutcome RunExport(const ExportRequest& request, SaveAnswers& answers);

} // namespace tarnwick
