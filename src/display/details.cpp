#include "display/details.h"

#include "display/listing.h"

#include <array>
#include <cstdint>

namespace tarnwick
{

namespace
{

constexpr std::array<const char*, 3> kTypeNames = {"Save State", "SRAM Save", "Config"};

// Spaces go from both ends of all 32 bytes first; NULs are no spaces, so
// spaces in front of a NUL fill stay, and the text then ends at its first NUL.
std::string DetailsTitle(const BlockHeader& header)
{
    const auto& t = header.title;
    std::size_t first = 0;
    std::size_t last = t.size();
    while (first < last && t[first] == ' ')
        ++first;
    while (last > first && t[last - 1] == ' ')
        --last;
    std::string text(t.begin() + static_cast<std::ptrdiff_t>(first),
                     t.begin() + static_cast<std::ptrdiff_t>(last));
    return text.substr(0, text.find('\0'));
}

// The remainder of truncating division keeps the dividend's sign.
std::string TimePart(std::int64_t frames, std::int64_t per, bool wraps)
{
    const std::int64_t q = FloorDiv(frames, per);
    return PadZeros(wraps ? q % 60 : q, 2);
}

} // namespace

const char* TypeName(std::int16_t type)
{
    if (type < 0 || type >= static_cast<int>(kTypeNames.size()))
        return "Unknown";
    return kTypeNames[static_cast<std::size_t>(type)];
}

std::string PadZeros(std::int64_t value, int width)
{
    std::string t = std::to_string(value);
    if (width < static_cast<int>(t.size()))
        return t;
    return std::string(static_cast<std::size_t>(width) - t.size(), '0') + t;
}

std::string PlayTime(std::int64_t frames)
{
    constexpr std::int64_t kPerSecond = 60;
    constexpr std::int64_t kPerMinute = 60 * kPerSecond;
    constexpr std::int64_t kPerHour = 60 * kPerMinute;
    return TimePart(frames, kPerHour, false) + ":" + TimePart(frames, kPerMinute, true) + ":" +
           TimePart(frames, kPerSecond, true);
}

std::array<std::string, kDetailLines> DetailLines(const SlotRecord& slot)
{
    const BlockHeader& h = slot.header;
    const auto written = static_cast<std::int64_t>(slot.data.size()) + kHeaderSize;
    return {
        "Title: " + DetailsTitle(h),
        " Time: " + PlayTime(h.frames),
        " Size: " + std::to_string(h.size) + " (" + std::to_string(written) + ")",
        " Type: " + std::to_string(h.type) + " (" + TypeName(h.type) + ")",
        " CS: " + std::to_string(h.checksum),
    };
}

} // namespace tarnwick
