// check: the image's length, its chain of blocks and its end filler.
#include "cli/check.h"

#include "cli/command.h"
#include "cli/images.h"
#include "cli/texts.h"
#include "image/save_image.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace tarnwick::cli
{

namespace
{

// Blocks within the first 40 are the entries the window lists.
std::string BlockName(int index, const ChainLink& link)
{
    if (index < kMaxEntries)
        return "entry " + std::to_string(index + 1) + " " + Quoted(ShownTitle(link.header));
    return "block " + std::to_string(index + 1);
}

void CheckFiller(std::vector<std::string>& found, std::int64_t at, std::uint16_t zeros,
                 std::int64_t length)
{
    const std::int64_t follow = length - at - 4;
    if (zeros != follow)
        found.push_back("The end filler at offset " + std::to_string(at) + " gives " +
                        std::to_string(zeros) + " zero bytes, but " + std::to_string(follow) +
                        " bytes follow it.");
}

// Where the chain stops: an end filler, a header the file ends inside, or
// the end of the file just after a block.
void CheckEnd(std::vector<std::string>& found, std::span<const std::uint8_t> bytes,
              std::int64_t length, const ChainWalk& walk)
{
    const bool cut = walk.cutAt >= 0;
    if (!cut && walk.links.empty())
        return;
    const std::int64_t at = cut ? walk.cutAt : walk.links.back().offset;
    const auto held = static_cast<std::int64_t>(bytes.size());
    // A header beyond what was read, or beyond the file, is not looked at.
    if (at >= held)
        return;
    if (const std::optional<std::uint16_t> zeros = FillerZerosAt(bytes, at))
    {
        CheckFiller(found, at, *zeros, length);
        return;
    }
    if (cut && held == length)
        found.push_back("The file ends inside the header at offset " + std::to_string(at) +
                        ": only " + std::to_string(held - at) + " of its " +
                        std::to_string(kHeaderSize) + " bytes are there.");
}

struct CheckOptions
{
    std::vector<std::string> images;
};

} // namespace

std::vector<std::string> CheckImage(std::span<const std::uint8_t> bytes, std::int64_t length)
{
    std::vector<std::string> found;
    if (!HasMagic(bytes))
        found.push_back("The file does not begin with the magic D7 31 A7 57 at offset 0.");
    if (length != kImageSize)
        found.push_back("The file is " + std::to_string(length) + " bytes long, not " +
                        std::to_string(kImageSize) + ".");

    const ChainWalk walk = WalkChain(bytes);
    int blocks = 0;
    std::int64_t past40At = -1;
    for (const ChainLink& link : walk.links)
    {
        if (link.link == Link::End)
            break;
        const std::int64_t end = link.offset + link.header.size;
        if (link.header.size > kHeaderSize && end > length)
            found.push_back("The file ends inside the body of " + BlockName(blocks, link) +
                            ": it needs " + std::to_string(link.header.size) +
                            " bytes from offset " + std::to_string(link.offset) + ", but only " +
                            std::to_string(std::max<std::int64_t>(0, length - link.offset)) +
                            " are there.");
        if (blocks == kMaxEntries)
            past40At = link.offset;
        ++blocks;
    }
    if (blocks > kMaxEntries)
    {
        const bool whole = static_cast<std::int64_t>(bytes.size()) == length;
        found.push_back("The chain holds " + std::string(whole ? "" : "at least ") +
                        std::to_string(blocks) + " blocks; the reader loads only the first " +
                        std::to_string(kMaxEntries) + ", and the rest begins at offset " +
                        std::to_string(past40At) + ".");
        return found;
    }

    if (!walk.links.empty() && walk.links.back().link == Link::LastEntry)
    {
        const ChainLink& last = walk.links.back();
        const Unshown unshown = ParseImage(bytes).unshown;
        if (unshown.afterEndAt >= 0)
            found.push_back(Capitalised(BlockName(blocks - 1, last)) +
                            " ends the chain, so the reader never reaches the " +
                            std::to_string(unshown.afterEnd) +
                            (unshown.afterEnd == 1 ? " block" : " blocks") +
                            " after it, from offset " + std::to_string(unshown.afterEndAt) + ".");
        // The next block would follow its header, as the writer puts it.
        CheckEnd(found, bytes, length, WalkChain(bytes, last.offset + kHeaderSize));
        return found;
    }
    CheckEnd(found, bytes, length, walk);
    return found;
}

namespace
{

// One image: what is unusual about it, or the line that says it is clean.
int CheckOne(const Context& ctx, const std::string& image)
{
    int code = kDone;
    const std::optional<FileBytes> file = ReadInputFile(ctx, image, kCheckedBytes, code);
    if (!file)
        return code;
    const std::vector<std::string> found = CheckImage(file->bytes, file->length);
    for (const std::string& line : found)
        ctx.out << line << '\n';
    if (!found.empty())
        return kRefused;
    const int entries = CountSlots(ParseImage(file->bytes).slots);
    ctx.out << QuotedName(image) << " is a clean image with " << entries
            << (entries == 1 ? " entry." : " entries.") << '\n';
    return kDone;
}

} // namespace

Run SetupCheck(CLI::App& sub)
{
    auto o = std::make_shared<CheckOptions>();
    sub.add_option("IMAGE", o->images, "The images to check")->required();
    return [o](Context& ctx) -> int
    {
        return ForEachImage(ctx, o->images,
                            [&](const std::string& image) { return CheckOne(ctx, image); });
    };
}

} // namespace tarnwick::cli
