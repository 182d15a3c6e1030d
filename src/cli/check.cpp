// check: the image's length, its chain of blocks and its end filler.
#include "cli/check.h"

#include "cli/command.h"
#include "cli/images.h"
#include "cli/texts.h"
#include "display/messages.h"
#include "image/image_check.h"

#include <memory>

namespace tarnwick::cli
{

namespace
{

struct CheckOptions
{
    std::vector<std::string> images;
};

std::vector<std::string> LinesOf(std::span<const std::uint8_t> bytes, std::int64_t length,
                                 const ParsedImage& image)
{
    std::vector<std::string> lines;
    for (const Finding& finding : CheckImage(bytes, length, image))
        lines.push_back(FindingLine(finding, image.slots, &ShownTitle));
    return lines;
}

} // namespace

std::vector<std::string> CheckLines(std::span<const std::uint8_t> bytes, std::int64_t length)
{
    return LinesOf(bytes, length, ParseImage(bytes, length));
}

namespace
{

// One image: what is unusual about it, or the line that says it is clean.
// file holds what the last image's read left.
int CheckOne(const Context& ctx, const std::string& image, FileBytes& file)
{
    int code = kDone;
    if (!ReadInputFile(ctx, image, kCheckedBytes, file, code))
        return code;
    // One read of the chain serves the findings and the count.
    const ParsedImage parsed = ParseImage(file.bytes, file.length);
    const std::vector<std::string> found = LinesOf(file.bytes, file.length, parsed);
    for (const std::string& line : found)
        ctx.out << line << '\n';
    if (!found.empty())
        return kRefused;
    const int entries = CountSlots(parsed.slots);
    ctx.out << QuotedName(image) << " is a clean image with " << entries
            << (entries == 1 ? " entry." : " entries.") << '\n';
    return kDone;
}

} // namespace

Run SetupCheck(Options& sub)
{
    auto o = std::make_shared<CheckOptions>();
    sub.Add("IMAGE", o->images, "The images to check").Required();
    return [o](Context& ctx) -> int
    {
        FileBytes file;
        return ForEachImage(ctx, o->images,
                            [&](const std::string& image) { return CheckOne(ctx, image, file); });
    };
}

} // namespace tarnwick::cli
