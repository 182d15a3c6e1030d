#include "cli/listing_json.h"

#include "display/codepage.h"
#include "display/details.h"
#include "display/listing.h"
#include "image/image_check.h"

namespace tarnwick::cli
{

namespace
{

std::string Hex(const std::array<std::uint8_t, kTitleSize>& bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t b : bytes)
        hex += {kHex[b >> 4], kHex[b & 0xF]};
    return hex;
}

} // namespace

Json EntryJson(const PaneSlots& slots, int k)
{
    const SlotRecord& r = slots[static_cast<std::size_t>(k)];
    const BlockHeader& h = r.header;
    Json entry;
    entry["line"] = k + 1;
    entry["title"] = Cp1252ToUtf8(TitleText(h));
    entry["title_hex"] = Hex(h.title);
    entry["type"] = h.type;
    entry["type_name"] = TypeName(h.type);
    entry["size"] = h.size;
    entry["frames"] = h.frames;
    entry["play_time"] = PlayTime(h.frames);
    entry["checksum"] = h.checksum;
    entry["extra"] = h.extra;
    entry["body_bytes"] = r.data.size();
    return entry;
}

namespace
{

// What a read could not show, from the findings a load names: each fact
// null when there is none.
Json UnshownJson(const PaneSlots& slots, const Unshown& unshown)
{
    Json facts;
    facts["more_than_40_from"] = Json();
    facts["after_chain_end"] = Json();
    facts["body_cut_short"] = Json();
    facts["not_zero_after_chain_end"] = Json();
    facts["past_image_end"] = Json();
    for (const Finding& f : LoadFindings(slots, unshown))
    {
        switch (f.kind)
        {
        case FindingKind::PastForty:
            facts["more_than_40_from"] = f.offset;
            break;
        case FindingKind::AfterChainEnd:
            facts["after_chain_end"] = {{"offset", f.offset}, {"blocks", f.count}};
            break;
        case FindingKind::BodyCut:
            facts["body_cut_short"] = {{"line", f.block + 1},
                                       {"offset", f.offset},
                                       {"body_bytes_there", f.count - kHeaderSize}};
            break;
        case FindingKind::FillerBytes:
            facts["not_zero_after_chain_end"] = {{"offset", f.offset}, {"bytes", f.count}};
            break;
        case FindingKind::TrailingBytes:
            facts["past_image_end"] = {{"offset", f.offset}, {"bytes", f.count}};
            break;
        default:
            break;
        }
    }
    return facts;
}

} // namespace

Json ListingJson(const PaneSlots& slots, const Unshown& unshown)
{
    SlotTable table;
    table.pane(Pane::Destination) = slots;
    Json listing;
    listing["entries"] = Json::array();
    const int count = CountSlots(slots);
    for (int k = 0; k < count; ++k)
        listing["entries"].push_back(EntryJson(slots, k));
    const DestStats stats = ComputeDestStats(table);
    listing["free_space"] = stats.freeBytes;
    listing["used_space"] = stats.used;
    listing["used_percent"] = stats.percent;
    listing["free_slots"] = stats.freeSlots;
    listing["magic"] = !unshown.noMagic;
    listing["not_loaded"] = UnshownJson(slots, unshown);
    return listing;
}

std::string DumpJson(const Json& json)
{
    return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string DumpJsonLine(const Json& json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace tarnwick::cli
