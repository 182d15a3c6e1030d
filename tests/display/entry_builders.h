// Slot records for the display and edit tests.
#pragma once

#include "image/slot_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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

// A save by title, play time and a tag added to its body, which tells two
// copies of one save at the same play time apart.
struct Save
{
    Save(std::string t, std::int32_t f = 0, std::string g = {}, std::int16_t y = 1)
        : title(std::move(t)), frames(f), tag(std::move(g)), type(y)
    {
    }

    std::string title;
    std::int32_t frames;
    std::string tag;
    std::int16_t type;

    SlotRecord Make() const
    {
        SlotRecord r = MakeEntry(title, type);
        r.header.frames = frames;
        r.data.insert(r.data.end(), tag.begin(), tag.end());
        r.header.size = static_cast<std::int16_t>(kHeaderSize + r.data.size());
        return r;
    }
};

// A pane holding the saves from slot 0, every other slot cleared.
inline PaneSlots PaneOf(const std::vector<Save>& saves)
{
    PaneSlots slots{};
    for (SlotRecord& slot : slots)
        ClearSlot(slot);
    for (std::size_t i = 0; i < saves.size(); ++i)
        slots[i] = saves[i].Make();
    return slots;
}

// Puts the records into the pane from slot first on; other slots stay as they are.
inline void FillPane(SlotTable& table, Pane pane, const std::vector<SlotRecord>& records,
                     int first = 0)
{
    for (std::size_t i = 0; i < records.size(); ++i)
        table.slot(pane, first + static_cast<int>(i)) = records[i];
}

} // namespace tarnwick::test
