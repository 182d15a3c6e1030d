// The one digest the program names things by and records backups with:
// FNV-1a, the same on every machine, so names and records made on one are
// read alike on another.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwick
{

constexpr std::uint64_t Fnv1a(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : bytes)
    {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace tarnwick
