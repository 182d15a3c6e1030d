// list and show: what an image holds, as the window's lists show it.
#include "cli/command.h"
#include "cli/images.h"
#include "cli/line_list.h"
#include "cli/listing_json.h"
#include "display/details.h"
#include "display/listing.h"
#include "display/messages.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string_view>

namespace tarnwick::cli
{

namespace
{

// Characters a terminal shows for UTF-8 text: one per code point.
std::size_t Width(const std::string& utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string PadRight(std::string text, std::size_t width)
{
    const std::size_t w = Width(text);
    if (w < width)
        text.append(width - w, ' ');
    return text;
}

std::string PadLeft(const std::string& text, std::size_t width)
{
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
        lines.push_back(caption.substr(from, at - from));
        if (at == std::string::npos)
            return lines;
        from = at + 2;
    }
}

void PrintListing(const Context& ctx, const PaneSlots& slots)
{
    SlotTable table;
    table.pane(Pane::Destination) = slots;
    LineList titles;
    CaptionLabel stats;
    refreshlisting(table, Pane::Destination, titles, stats);

    std::vector<std::string> shown;
    std::size_t titleWidth = 0;
    for (const std::string& line : titles.lines)
    {
        shown.push_back(ShownText(line));
        titleWidth = std::max(titleWidth, Width(shown.back()));
    }
    const std::size_t numberWidth = std::to_string(shown.size()).size();
    for (std::size_t k = 0; k < shown.size(); ++k)
    {
        const BlockHeader& h = slots[k].header;
        ctx.out << PadLeft(std::to_string(k + 1), numberWidth) << "  "
                << PadRight(shown[k], titleWidth) << "  " << PadRight(TypeName(h.type), 10) << "  "
                << PadLeft(std::to_string(h.size), 6) << "  " << PlayTime(h.frames) << '\n';
    }
    for (const std::string& line : CaptionLines(stats.caption))
        ctx.out << line << '\n';
}

struct ListOptions
{
    bool json = false;
    bool jsonLines = false;
};

// The object of one image, named by "image"; one that could not be read
// holds its message as "error". Its messages are shown as it is read.
void WriteImage(const Context& ctx, JsonWriter& json, const std::string& path, int& worst)
{
    std::ostringstream message;
    const Context quiet{ctx.out, message, ctx.fs};
    int code = kDone;
    const std::optional<LoadedImage> image = LoadImage(quiet, path, code);
    ctx.err << message.str();
    worst = std::max(worst, code);
    json.Object();
    json.Member("image", ShownName(path));
    if (image)
        WriteListing(json, image->slots, image->unshown);
    else
    {
        // The message's first line, without the program's name.
        const std::string text = message.str();
        const std::size_t from = text.find(": ") + 2;
        json.Member("error", std::string_view(text).substr(from, text.find('\n') - from));
    }
    json.End();
}

// An array of one object for each image, in the order given, or with lines
// the same objects one to a line. Each is written as soon as its image is
// read: nothing is kept from one image to the next. What separates the
// array's elements comes before the image's messages.
int PrintJsonImages(const Context& ctx, const std::vector<std::string>& images, bool lines)
{
    int worst = kDone;
    std::string text;
    JsonWriter json(text, !lines, lines ? 0 : 1);
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        if (!lines)
            ctx.out << (i == 0 ? "[\n" : ",\n");
        WriteImage(ctx, json, images[i], worst);
        ctx.out << (lines ? "" : "  ") << text << (lines ? "\n" : "");
        text.clear();
    }
    if (!lines)
        ctx.out << "\n]\n";
    return worst;
}

struct ShowOptions
{
    EntryArguments named;
    bool json = false;
};

} // namespace

Run SetupList(CLI::App& sub)
{
    auto o = std::make_shared<ListOptions>();
    // The paths are read where the parser holds them, not copied: a line may
    // name thousands. One or more, as a list of text is taken.
    const CLI::Option* images = sub.add_option("IMAGE", "The images to list")
                                    ->required()
                                    ->type_name("TEXT")
                                    ->type_size(1, 1)
                                    ->expected(CLI::detail::expected_max_vector_size);
    CLI::Option* json =
        sub.add_flag("--json", o->json,
                     "Print one JSON object; for several images, an array of one object each");
    sub.add_flag("--json-lines", o->jsonLines,
                 "Print one JSON object on one line for each image, named by its \"image\", "
                 "whatever the number of images")
        ->excludes(json);
    return [o, images](Context& ctx) -> int
    {
        const std::vector<std::string>& paths = images->results();
        if (o->jsonLines || (o->json && paths.size() > 1))
            return PrintJsonImages(ctx, paths, o->jsonLines);
        return ForEachImage(ctx, paths,
                            [&](const std::string& path)
                            {
                                int code = kDone;
                                const std::optional<LoadedImage> image = LoadImage(ctx, path, code);
                                if (!image)
                                    return code;
                                if (o->json)
                                    ctx.out << ListingText(image->slots, image->unshown) << '\n';
                                else
                                    PrintListing(ctx, image->slots);
                                return static_cast<int>(kDone);
                            });
    };
}

Run SetupShow(CLI::App& sub)
{
    auto o = std::make_shared<ShowOptions>();
    AddEntryArguments(sub, o->named);
    sub.add_flag("--json", o->json, "Print the entry as one JSON object");
    return [o](Context& ctx) -> int
    {
        int code = kDone;
        const std::optional<NamedEntry> named = LoadEntry(ctx, o->named, code);
        if (!named)
            return code;
        if (o->json)
        {
            std::string text;
            JsonWriter json(text, true);
            WriteEntry(json, named->image.slots, named->k);
            ctx.out << text << '\n';
            return kDone;
        }
        SlotTable table;
        table.pane(Pane::Destination) = named->image.slots;
        LineList details;
        DispStats(table, Pane::Destination, named->k, details);
        for (const std::string& line : details.lines)
            ctx.out << ShownText(line) << '\n';
        return kDone;
    };
}

} // namespace tarnwick::cli
