// What is unusual about an image, from its raw bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::cli
{

// Bytes of an image that check looks at: more than the chain of 41 blocks of
// the largest size can reach.
inline constexpr std::size_t kCheckedBytes = 2 * 1024 * 1024;

// One line for each thing found; none for a clean image. bytes are the first
// bytes of a file of length bytes.
std::vector<std::string> CheckImage(std::span<const std::uint8_t> bytes, std::int64_t length);

} // namespace tarnwick::cli
