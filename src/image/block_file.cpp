#include "image/block_file.h"

#include "image/save_image.h"
#include "io/write_lock.h"

namespace tarnwick
{

namespace
{

// One more byte than any block can hold, so that a longer file shows as such.
constexpr std::size_t kReadLimit = INT16_MAX + 1;

} // namespace

BlockFileRead ParseBlockFile(std::span<const std::uint8_t> bytes, std::int64_t length)
{
    BlockFileRead read;
    read.length = length;
    if (length == 0)
    {
        read.status = BlockFileStatus::Empty;
        return read;
    }
    if (length < kHeaderSize || bytes.size() < static_cast<std::size_t>(kHeaderSize))
    {
        read.status = BlockFileStatus::TooShort;
        return read;
    }
    read.block.header = DecodeHeader(bytes.first<kHeaderSize>());
    // An image's first bytes also read as a header, of a size that is
    // never its length: said as what it is.
    if (read.block.header.size != length && HasMagic(bytes))
        read.status = BlockFileStatus::Image;
    else if (length > INT16_MAX)
        read.status = BlockFileStatus::TooLong;
    else if (read.block.header.size != length || static_cast<std::int64_t>(bytes.size()) != length)
        read.status = BlockFileStatus::SizeMismatch;
    // Appended before other entries, such a block would hide them from the
    // next load.
    else if (ClassifyHeader(read.block.header) != Link::Entry)
        read.status = BlockFileStatus::NoBody;
    if (read.status != BlockFileStatus::Ok)
        return read;
    read.block.data.assign(bytes.begin() + kHeaderSize, bytes.end());
    return read;
}

BlockFileRead ReadBlockFile(const std::string& path)
{
    const FileBytes file = ReadFileBytes(path, kReadLimit);
    if (!file.ok())
    {
        BlockFileRead failed;
        failed.status = file.opened ? BlockFileStatus::CannotRead : BlockFileStatus::CannotOpen;
        failed.error = file.error;
        return failed;
    }
    return ParseBlockFile(file.bytes, file.length);
}

FileResult WriteBlockFile(const std::string& path, const SlotRecord& entry, FileSystem& fs)
{
    return ReplaceFile(path, BlockBytes(entry), fs);
}

BlockFileRead CheckExportable(const SlotRecord& entry)
{
    const std::vector<std::uint8_t> bytes = BlockBytes(entry);
    return ParseBlockFile(bytes, static_cast<std::int64_t>(bytes.size()));
}

ExportOutcome RunExport(const ExportRequest& request, ExportAnswers& answers)
{
    ExportOutcome outcome;
    outcome.back = CheckExportable(request.entry);
    if (!outcome.back.ok())
    {
        outcome.end = ExportEnd::NotABlock;
        return outcome;
    }
    FileSystem& fs = request.place.fs;

    // Asked without the lock, so that an open question holds up no other
    // writer; a file that changed meanwhile is asked about again.
    OnDisk asked = ReadOnDisk(request.path, fs);
    for (;;)
    {
        if (asked.error != 0)
        {
            outcome.end = ExportEnd::CannotRead;
            outcome.error = asked.error;
            return outcome;
        }
        outcome.replaced = asked.id.exists;
        if (asked.id.exists)
        {
            const FileIdentity image = ReadOnDisk(request.imagePath, fs).id;
            if (image.exists && image.device == asked.id.device && image.inode == asked.id.inode)
            {
                outcome.end = ExportEnd::OverItsImage;
                return outcome;
            }
            if (!answers.Ask(ExportQuestion::Replace, 0))
            {
                outcome.end = ExportEnd::Declined;
                return outcome;
            }
        }
        if (request.dryRun)
        {
            outcome.end = ExportEnd::WouldWrite;
            return outcome;
        }
        WriteLock lock;
        if (const int error = LockForWrite(request.path, lock); error != 0)
        {
            outcome.end = ExportEnd::CannotLock;
            outcome.error = error;
            return outcome;
        }
        OnDisk now = ReadOnDisk(request.path, fs);
        if (!SameOnDisk(now, asked))
        {
            asked = std::move(now);
            continue;
        }
        const bool keep = now.id.exists && request.policy == BackupPolicy::Required;
        if (keep)
        {
            const BackupResult kept = BackUp(request.path, now, request.place);
            if (kept.status == BackupStatus::Failed &&
                !answers.Ask(ExportQuestion::NoBackup, kept.error))
            {
                outcome.end = ExportEnd::BackupFailed;
                outcome.error = kept.error;
                return outcome;
            }
        }
        outcome.file = WriteBlockFile(request.path, request.entry, fs);
        if (!outcome.file.ok())
        {
            outcome.end = ExportEnd::FileError;
            return outcome;
        }
        if (keep)
            PruneBackups(request.path, request.place);
        outcome.end = ExportEnd::Written;
        return outcome;
    }
}

} // namespace tarnwick
