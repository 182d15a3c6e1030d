// The names of our temporary files, the same on every system.
#include "io/temp_names.h"

#include "io/digest.h"
#include "io/file_system_parts.h"

#include <algorithm>
#include <cstdint>
#include <random>

namespace tarnwick
{
namespace
{

// Builds the names of temporary files and recognises them again. One helper joins the cut stem,
// the mark, a tag and an ending for both kinds of name, and TempFileStem takes a name apart by
// counting back from its end. Both directions share these constants, so changing one also changes
// which leftover files are recognised.
constexpr std::size_t kTempTagSize = 8;
constexpr std::string_view kTempMark = ".tarnwick-";
constexpr std::string_view kTempEnd = ".tmp";
constexpr std::string_view kSwapEnd = ".swap";
// Longest file name the common file systems take.
constexpr std::size_t kMaxName = 255;
// How much of the target's name a temporary file's name holds.
constexpr std::size_t kStemRoom = kMaxName - 1 - kTempMark.size() - kTempTagSize - kSwapEnd.size();

// A stem too long for the room is cut, and ends in a digest of the whole of
// it, so that two long names that begin alike keep their files apart.
std::string StemIn(std::string_view stem)
{
    if (stem.size() <= kStemRoom)
        return std::string(stem);
    const std::uint64_t hash = Fnv1a(stem);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string cut(stem.substr(0, kStemRoom - 9));
    cut += '~';
    for (int shift = 28; shift >= 0; shift -= 4)
        cut += kHex[(hash >> shift) & 0xF];
    return cut;
}

std::string NameOf(std::string_view stem, std::string_view tag, std::string_view end)
{
    std::string name = ".";
    name += StemIn(stem);
    name += kTempMark;
    name += tag;
    name += end;
    return name;
}

} // namespace

namespace detail
{

std::string TempTags::Next()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::uint64_t kCount = sizeof kLetters - 1;
    if (!state_)
    {
        std::random_device device;
        state_ = (static_cast<std::uint64_t>(device()) << 32) | device();
    }
    // One step of splitmix64: its 64 bits hold the eight letters many times
    // over.
    *state_ += 0x9e3779b97f4a7c15;
    std::uint64_t bits = *state_;
    bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9;
    bits = (bits ^ (bits >> 27)) * 0x94d049bb133111eb;
    bits ^= bits >> 31;
    std::string tag;
    // Base 36 digits, lowest first: 37 would give 'b', 'b', then six times 'a'.
    for (std::size_t i = 0; i < kTempTagSize; ++i)
    {
        tag += kLetters[bits % kCount];
        bits /= kCount;
    }
    return tag;
}

} // namespace detail

std::string TempFileName(std::string_view stem, std::string_view tag)
{
    return NameOf(stem, tag, kTempEnd);
}

std::string SwapFileName(std::string_view stem, std::string_view tag)
{
    return NameOf(stem, tag, kSwapEnd);
}

bool IsSwapFileName(std::string_view name)
{
    return name.ends_with(kSwapEnd) && TempFileStem(name);
}

std::optional<std::string_view> TempFileStem(std::string_view name)
{
    const std::string_view end = name.ends_with(kSwapEnd) ? kSwapEnd : kTempEnd;
    const std::size_t around = 1 + kTempMark.size() + kTempTagSize + end.size();
    // The size test refuses an empty stem and keeps front() and the cuts below in range.
    if (name.size() <= around || name.front() != '.' || !name.ends_with(end))
        return std::nullopt;
    // In ".a.tarnwick-abcd1234.tmp" around is 23 of 24 characters, so the tail is the last 22 and
    // the stem "a".
    const std::string_view tail = name.substr(name.size() - (around - 1));
    const std::string_view tag = tail.substr(kTempMark.size(), kTempTagSize);
    const bool ours =
        tail.starts_with(kTempMark) &&
        std::all_of(tag.begin(), tag.end(),
                    [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'); });
    if (!ours)
        return std::nullopt;
    return name.substr(1, name.size() - around);
}

bool IsTempFileOf(std::string_view name, std::string_view stem)
{
    return TempFileStem(name) == StemIn(stem);
}

} // namespace tarnwick
