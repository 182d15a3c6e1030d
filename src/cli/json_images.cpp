#include "cli/json_images.h"

#include "display/codepage.h"

#include <algorithm>
#include <sstream>
#include <string_view>

namespace tarnwick::cli
{

std::pair<Arg, Arg> AddJsonForms(Options& sub, JsonForm& form, const std::string& what)
{
    Arg json = sub.Flag("--json", form.json,
                        "Print the " + what +
                            " as one JSON object; for several images, an array of one object "
                            "each");
    Arg lines = sub.Flag("--json-lines", form.lines,
                         "Print one JSON object on one line for each image, named by its "
                         "\"image\", whatever the number of images")
                    .Excludes(json);
    return {json, lines};
}

namespace
{

// Text written out together, many images' objects at a time: one write of
// the output each instead of one for every image.
constexpr std::size_t kWrittenTogether = 64 * 1024;

// The object of one image, named by "image". Its messages are shown as it is
// read, after the text before it: text up to shownAt is written out first.
void WriteImage(const Context& ctx, JsonWriter& json, std::string& text, std::size_t shownAt,
                const std::string& path, const ImageMembers& members, int& worst)
{
    std::ostringstream message;
    const Context quiet{ctx.out, message, ctx.fs};
    json.Object();
    json.Member("image", ShownName(path));
    const std::optional<int> code = members(quiet, json, path);
    const std::string said = message.str();
    if (!said.empty())
    {
        ctx.out << std::string_view(text).substr(0, shownAt);
        text.erase(0, shownAt);
        ctx.err << said;
    }
    if (code)
        worst = std::max(worst, *code);
    else
    {
        worst = std::max(worst, static_cast<int>(kFileError));
        // The message's first line, without the program's name.
        const std::size_t from = std::min(said.size(), said.find(": ") + 2);
        json.Member("error", std::string_view(said).substr(from, said.find('\n') - from));
    }
    json.End();
}

} // namespace

int PrintJsonImages(const Context& ctx, const std::vector<std::string>& images,
                    const JsonForm& form, const ImageMembers& members)
{
    if (!form.lines && images.size() == 1)
    {
        std::string text;
        JsonWriter json(text, true);
        json.Object();
        const std::optional<int> code = members(ctx, json, images.front());
        if (!code)
            return kFileError;
        json.End();
        ctx.out << text << '\n';
        return *code;
    }
    // What separates the array's elements comes before the image's messages.
    int worst = kDone;
    std::string text;
    JsonWriter json(text, !form.lines, form.lines ? 0 : 1);
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        if (!form.lines)
            text += i == 0 ? "[\n" : ",\n";
        const std::size_t shownAt = text.size();
        if (!form.lines)
            text += "  ";
        WriteImage(ctx, json, text, shownAt, images[i], members, worst);
        if (form.lines)
            text += '\n';
        if (text.size() >= kWrittenTogether)
        {
            ctx.out << text;
            text.clear();
        }
    }
    if (!form.lines)
        text += "\n]\n";
    ctx.out << text;
    return worst;
}

} // namespace tarnwick::cli
