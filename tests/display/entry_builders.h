// Slot records for the display and edit tests.
#pragma once

#include "image/slot_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarnwick::test
{

// text, then fill up to 32 bytes; text longer than 32 is cut.
inline std::array<std::uint8_t, kTitleSize> TitleBytes(std::string_view text, char fill = '\0')
{
    std::array<std::uint8_t, kTitleSize> t{};
    t.fill(static_cast<std::uint8_t>(fill));
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), t.size()), t.begin());
    return t;
}

// A whole block whose body is the title's text, so that every entry's body
// tells it apart from the others.
inline SlotRecord MakeEntry(std::string_view title, std::int16_t type = 0)
{
    SlotRecord r;
    r.header.title = TitleBytes(title);
    r.header.type = type;
    r.data.assign(title.begin(), title.end());
    r.header.size = static_cast<std::int16_t>(kHeaderSize + r.data.size());
    return r;
}

// Puts the records into the pane from slot first on; other slots stay as they are.
inline void FillPane(SlotTable& table, Pane pane, const std::vector<SlotRecord>& records,
                     int first = 0)
{
    for (std::size_t i = 0; i < records.size(); ++i)
        table.slot(pane, first + static_cast<int>(i)) = records[i];
}

} // namespace tarnwick::test
