// Image files for the window's tests and the screenshot.
#pragma once

#include "image/slot_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::test
{

// One block of the given type with a body of bodyBytes bytes that tells it
// apart from the others.
SlotRecord MakeBlock(std::string_view title, std::int16_t type, int bodyBytes,
                     std::int32_t frames = 0);

// The pane that holds the entries from slot 0 on.
PaneSlots PaneOf(const std::vector<SlotRecord>& entries);

// Writes a whole image holding the entries, as this tool saves one.
void WriteImage(const std::string& path, const std::vector<SlotRecord>& entries);

// An image whose second entry, "Stub", a header alone, ends the chain, with
// the block "Behind" after it at offset 112: a load does not see it.
std::vector<std::uint8_t> StubWithABlockBehind();

} // namespace tarnwick::test
