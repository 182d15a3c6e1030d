// The keys this tool keeps in the shared settings file, and no others: for
// each pane the image last chosen and the folder it was chosen in. The
// sibling tools read the same names, so they never change.
#pragma once

#include "image/slot_table.h"

#include <array>
#include <cstddef>

namespace tarnwick
{

struct SettingKey
{
    const char* section;
    const char* key;
};

struct PaneSettingKeys
{
    SettingKey folder; // the folder, ending in its separator
    SettingKey path;   // the image's full path, as its path box shows it
};

// By pane number.
inline constexpr std::array<PaneSettingKeys, 2> kPaneSettingKeys{{
    {{"initdirs", "sram8.1"}, {"sram8", "src"}},
    {{"initdirs", "sram8.2"}, {"sram8", "dest"}},
}};

constexpr const PaneSettingKeys& SettingKeysOf(Pane pane)
{
    return kPaneSettingKeys[static_cast<std::size_t>(pane)];
}

} // namespace tarnwick
