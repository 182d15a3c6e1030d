// list and show: what an image holds, as the window's lists show it.
#include "cli/command.h"
#include "cli/images.h"
#include "cli/json_images.h"
#include "cli/listing_json.h"
#include "display/details.h"
#include "display/listing.h"
#include "display/messages.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace tarnwick::cli
{

namespace
{

// Characters a terminal shows for UTF-8 text: one per code point.
std::size_t Width(const std::string& utf8)
{
    // UTF-8 continuation bytes have the form 10xxxxxx, so masking them with 0xC0 gives 0x80 and
    // they are left out. For "é", stored as C3 A9, C3 counts and A9 does not, which makes the
    // width 1.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string PadRight(std::string text, std::size_t width)
{
    // Measured in code points, not bytes, so that a title with accented letters lines up with a
    // plain one. Text already as wide as the column is kept whole, not cut.
    const std::size_t w = Width(text);
    if (w < width)
        text.append(width - w, ' ');
    return text;
}

std::string PadLeft(const std::string& text, std::size_t width)
{
    // Counts bytes where PadRight counts code points; for the decimal numbers PrintListing passes,
    // the two are the same.
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Each line of a caption broken at CR LF.
std::vector<std::string> CaptionLines(const std::string& caption)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;)
    {
        const std::size_t at = caption.find("\r\n", from);
        // For the last line at is npos, so the length asked for runs far past the end and substr
        // stops at the end of the caption. An empty caption gives one empty line.
        lines.push_back(caption.substr(from, at - from));
        if (at == std::string::npos)
            return lines;
        from = at + 2;
    }
}

void PrintListing(const Context& ctx, const PaneSlots& slots)
{
    std::vector<std::string> shown;
    std::size_t titleWidth = 0;
    // All titles are converted before anything is printed, because the widest one sets the title
    // column for every row.
    for (const std::string_view line : ListingLines(slots))
    {
        shown.push_back(ShownText(line));
        titleWidth = std::max(titleWidth, Width(shown.back()));
    }
    const std::size_t numberWidth = std::to_string(shown.size()).size();
    for (std::size_t k = 0; k < shown.size(); ++k)
    {
        // Pairs shown[k] with slots[k], which relies on ListingLines giving one line for each
        // entry, in slot order from slot 0.
        const BlockHeader& h = slots[k].header;
        ctx.out << PadLeft(std::to_string(k + 1), numberWidth) << "  "
                << PadRight(shown[k], titleWidth) << "  " << PadRight(TypeName(h.type), 10) << "  "
                << PadLeft(std::to_string(h.size), 6) << "  " << PlayTime(h.frames) << '\n';
    }
    // DestStatsText takes a whole SlotTable, so the slots are put in its destination pane even
    // though the image is only being listed.
    SlotTable table;
    table.pane(Pane::Destination) = slots;
    for (const std::string& line : CaptionLines(DestStatsText(table)))
        ctx.out << line << '\n';
}

// A file without the magic is listed as the window lists it, what the
// reader finds, but the answer to "what does this image hold" is that it is
// none: its warning is on standard error already.
int NotAnImageCode(const LoadedImage& image)
{
    return image.unshown.noMagic ? kRefused : kDone;
}

struct ListOptions
{
    JsonForm form;
    bool titles = false;
};

// The listing of one image as members of its object.
std::optional<int> ListingMembers(const Context& ctx, JsonWriter& json, const std::string& path)
{
    // What LoadHeaders puts in code on failure goes no further: PrintJsonImages answers nullopt
    // with kFileError.
    int code = kDone;
    const std::optional<LoadedImage> image = LoadHeaders(ctx, path, code);
    if (!image)
        return std::nullopt;
    WriteListing(json, image->slots, image->unshown);
    return NotAnImageCode(*image);
}

struct ShowOptions
{
    EntryArguments named;
    bool json = false;
};

} // namespace

Run SetupList(Options& sub)
{
    // Shared with the returned function, which runs after this one has returned: the flags are
    // registered on these fields now and read only then.
    auto o = std::make_shared<ListOptions>();
    // The paths are read where the parser holds them, not copied.
    const Arg images = sub.AddWords("IMAGE", "The images to list").Required();
    const auto [json, lines] = AddJsonForms(sub, o->form, "listing");
    sub.Flag("--titles", o->titles,
             "Print only each entry's title, one to a line, in the form ENTRY takes it")
        .Excludes(json)
        .Excludes(lines);
    return [o, images](Context& ctx) -> int
    {
        const std::vector<std::string>& paths = images.Words();
        // Tested before ForEachImage, whose name headings and blank lines between images would
        // break up the JSON.
        if (o->form.any())
            return PrintJsonImages(ctx, paths, o->form, &ListingMembers);
        return ForEachImage(
            ctx, paths,
            [&](const std::string& path)
            {
                int code = kDone;
                const std::optional<LoadedImage> image = LoadHeaders(ctx, path, code);
                if (!image)
                    return code;
                if (o->titles)
                {
                    for (int k = 0; k < CountSlots(image->slots); ++k)
                        ctx.out << ShownTitle(image->slots[static_cast<std::size_t>(k)].header)
                                << '\n';
                }
                else
                    PrintListing(ctx, image->slots);
                return NotAnImageCode(*image);
            });
    };
}

Run SetupShow(Options& sub)
{
    auto o = std::make_shared<ShowOptions>();
    AddEntryArguments(sub, o->named);
    sub.Flag("--json", o->json, "Print the entry as one JSON object");
    return [o](Context& ctx) -> int
    {
        int code = kDone;
        const std::optional<NamedEntry> named = LoadEntry(ctx, o->named, code);
        if (!named)
            return code;
        if (o->json)
        {
            // Declared before json because the writer keeps a reference to it and flushes into it
            // when destroyed. WriteEntry ends the outermost object, which already flushes, so the
            // text is whole when it is printed.
            std::string text;
            JsonWriter json(text, true);
            WriteEntry(json, named->image.slots, named->k);
            ctx.out << text << '\n';
            return kDone;
        }
        for (const std::string& line : DetailLines(named->slot()))
            ctx.out << ShownText(line) << '\n';
        return kDone;
    };
}

} // namespace tarnwick::cli
