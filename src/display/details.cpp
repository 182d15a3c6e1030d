#include "display/details.h"

#include "display/listing.h"

#include <algorithm>
#include <array>
#include <charconv>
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

// PadZeros written at out, with no text made for it; gives the end.
char* PutPadded(char* out, std::int64_t value, int width)
{
    char digits[24];
    char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (std::ptrdiff_t n = end - digits; n < width; ++n)
        *out++ = '0';
    return std::copy(digits, end, out);
}

// The remainder of truncating division keeps the dividend's sign.
char* PutTimePart(char* out, std::int64_t frames, std::int64_t per, bool wraps)
{
    const std::int64_t q = FloorDiv(frames, per);
    return PutPadded(out, wraps ? q % 60 : q, 2);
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
    std::string text(static_cast<std::size_t>(std::max(width, 0)) + 24, '0');
    text.resize(static_cast<std::size_t>(PutPadded(text.data(), value, width) - text.data()));
    return text;
}

// Made in place: a listing writes one for every entry.
std::string PlayTime(std::int64_t frames)
{
    constexpr std::int64_t kPerSecond = 60;
    constexpr std::int64_t kPerMinute = 60 * kPerSecond;
    constexpr std::int64_t kPerHour = 60 * kPerMinute;
    char text[3 * 24 + 2];
    char* out = PutTimePart(text, frames, kPerHour, false);
    *out++ = ':';
    out = PutTimePart(out, frames, kPerMinute, true);
    *out++ = ':';
    out = PutTimePart(out, frames, kPerSecond, true);
    return std::string(text, out);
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
