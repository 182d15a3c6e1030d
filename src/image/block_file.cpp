#include "image/block_file.h"

#include "image/save_image.h"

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

} // namespace tarnwick
