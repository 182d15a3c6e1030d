// The listing and the details as JSON, for scripts.
#pragma once

#include "image/save_image.h"

#include <nlohmann/json.hpp>

namespace tarnwick::cli
{

using Json = nlohmann::ordered_json;

// Entry k of the slots, its line being k + 1.
Json EntryJson(const PaneSlots& slots, int k);

// Every entry and the destination statistics of the slots, and what the read
// could not show of the image: each fact null when there is none.
Json ListingJson(const PaneSlots& slots, const Unshown& unshown = {});

// Text that holds only valid UTF-8 whatever the bytes: paths may hold any.
std::string DumpJson(const Json& json);

// The same on one line, for a stream of one value per line.
std::string DumpJsonLine(const Json& json);

} // namespace tarnwick::cli
