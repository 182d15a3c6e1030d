// The JSON forms of the commands that read images: one object for one image,
// an array of one object each for several, or the same objects one to a line.
#pragma once

#include "cli/context.h"
#include "cli/listing_json.h"
#include "cli/options.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::cli
{

// --json and --json-lines, the second excluding the first.
struct JsonForm
{
    bool json = false;
    bool lines = false;

    bool any() const { return json || lines; }
};

// Adds --json and --json-lines, returned in that order; what is the
// command's object, as "listing".
std::pair<Arg, Arg> AddJsonForms(Options& sub, JsonForm& form, const std::string& what);

// Writes the members of one image's object into an object already begun and
// returns its code; nullopt when the image could not be read, its message
// said on ctx.err.
using ImageMembers =
    std::function<std::optional<int>(const Context& ctx, JsonWriter& json, const std::string&)>;

// One image with --json: its object alone, nothing for one that cannot be
// read. Otherwise each image's object named by its "image", one that could
// not be read holding its message as "error", written as soon as its image
// is read, together with the next ones' up to 64 KiB of text; nothing else
// is kept from one image to the next. The code is the worst.
int PrintJsonImages(const Context& ctx, const std::vector<std::string>& images,
                    const JsonForm& form, const ImageMembers& members);

} // namespace tarnwick::cli
