// check's lines about an image, from its raw bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::cli
{

// One line for each thing found; none for a clean image. bytes are the first
// bytes of a file of length bytes.
std::vector<std::string> CheckLines(std::span<const std::uint8_t> bytes, std::int64_t length);

} // namespace tarnwick::cli
