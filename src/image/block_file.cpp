#include "image/block_file.h"

#include "image/locked_replace.h"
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
    // Both lengths are tested: length speaks for the whole file, but the header is decoded from
    // bytes, which may hold less.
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
    // A refused file keeps its decoded header but gets no body.
    if (read.status != BlockFileStatus::Ok)
        return read;
    // Here the header's size, length and bytes.size() all agree, so a 100-byte file gives a body
    // of 52 bytes.
    read.block.data.assign(bytes.begin() + kHeaderSize, bytes.end());
    return read;
}

BlockFileRead ReadBlockFile(const std::string& path, FileSystem& fs)
{
    const FileBytes file = fs.ReadFile(path, kReadLimit, false);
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

// Serialises the entry and parses the result in memory, touching no file. The status says which
// rule the entry breaks.
BlockFileRead CheckExportable(const SlotRecord& entry)
{
    const std::vector<std::uint8_t> bytes = BlockBytes(entry);
    return ParseBlockFile(bytes, static_cast<std::int64_t>(bytes.size()));
}

namespace
{

// The export's part in the locked replace.
class ExportWriter : public ReplaceWriter
{
  public:
    explicit ExportWriter(const ExportRequest& request) : request_(request) {}

    std::optional<Refusal> Refuses() override
    {
        if (BlockFileRead back = CheckExportable(request_.entry); !back.ok())
            return refuse::NotABlock{std::move(back)};
        return std::nullopt;
    }

    Raised Consider(const OnDisk& there) override
    {
        if (!there.id.exists)
            return {};
        if (IsFile(request_.imagePath, there.id))
            return {refuse::OverItsImage{}, {}};
        for (const std::string& open : request_.openImages)
        {
            if (IsFile(open, there.id))
                return {refuse::OverAnOpenImage{}, {}};
        }
        // A block file over a save image loses every entry it holds.
        if (HasMagic(there.bytes))
            return {std::nullopt, {ask::OverAnImage{CountSlots(ParseImage(there.bytes).slots)}}};
        return {std::nullopt, {ask::Overwrite{}}};
    }

    std::vector<std::uint8_t> BytesFor(const OnDisk&) override
    {
        return BlockBytes(request_.entry);
    }

  private:
    // Whether path names the file of that identity.
    bool IsFile(const std::string& path, const FileIdentity& id) const
    {
        // An empty path stands for no file and matches nothing.
        if (path.empty())
            return false;
        FileIdentity file;
        request_.place.fs.Identify(path, file);
        return file.exists && file.device == id.device && file.inode == id.inode;
    }

    // Held by reference, as is the entry inside it: both must outlive the writer.
    const ExportRequest& request_;
};

} // namespace

ReplaceOutcome RunExport(const ExportRequest& request, SaveAnswers& answers)
{
    ReplaceRequest replace{request.path, request.place};
    replace.policy = request.policy;
    replace.dryRun = request.dryRun;
    ExportWriter writer(request);
    return LockedReplace(replace, writer, answers);
}

} // namespace tarnwick
