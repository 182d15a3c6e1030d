// The in-memory model of the two save images shown side by side.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tarnwick
{

// Bytes of one block header, in the image and in memory alike.
inline constexpr int kHeaderSize = 48;
inline constexpr int kTitleSize = 32;
// Slots 0..40 of a pane; slot 40 stays empty as the pane's end mark.
inline constexpr int kSlotsPerPane = 41;
inline constexpr int kMaxEntries = 40;

enum class Pane : std::uint8_t
{
    Source = 0,
    Destination = 1,
};

struct BlockHeader
{
    std::int16_t size = 0;                        // 0x00: whole block, header included
    std::int16_t type = 0;                        // 0x02: 0 save state, 1 SRAM save, 2 config
    std::int32_t extra = 0;                       // 0x04: carried, never interpreted
    std::int32_t frames = 0;                      // 0x08: play time, 60 to the second
    std::int32_t checksum = 0;                    // 0x0C: shown, never computed
    std::array<std::uint8_t, kTitleSize> title{}; // 0x10: 8-bit text, NUL-filled

    friend bool operator==(const BlockHeader&, const BlockHeader&) = default;
};

struct SlotRecord
{
    BlockHeader header;
    std::vector<std::uint8_t> data; // the body, carried byte for byte

    friend bool operator==(const SlotRecord&, const SlotRecord&) = default;
};

using PaneSlots = std::array<SlotRecord, kSlotsPerPane>;

// Slot k of a pane's slots, k from 0 to 40.
inline SlotRecord& At(PaneSlots& slots, int k)
{
    return slots[static_cast<std::size_t>(k)];
}
inline const SlotRecord& At(const PaneSlots& slots, int k)
{
    return slots[static_cast<std::size_t>(k)];
}

struct SlotTable
{
    std::array<PaneSlots, 2> panes{};

    PaneSlots& pane(Pane p) { return panes[static_cast<std::size_t>(p)]; }
    const PaneSlots& pane(Pane p) const { return panes[static_cast<std::size_t>(p)]; }
    SlotRecord& slot(Pane p, int index) { return pane(p)[static_cast<std::size_t>(index)]; }
    const SlotRecord& slot(Pane p, int index) const
    {
        return pane(p)[static_cast<std::size_t>(index)];
    }
};

// Only size and type decide: a slot is empty when both are 0.
bool IsEmptySlot(const SlotRecord& slot);

// Empties one slot: numbers 0, title 32 spaces, no body.
void ClearBlock(SlotTable& table, Pane sec, int index);
void ClearSlot(SlotRecord& slot);

// Entries before the first empty slot. A scan never goes past slot 39, so a
// pane whose slot 40 was somehow filled still counts at most 40.
int CountSlots(const SlotTable& table, Pane slotnum);
int CountSlots(const PaneSlots& slots);

// Sum of size over all 41 slots, each size taken as signed 16-bit.
std::int32_t GetSize(const SlotTable& table, Pane section);

// Exchanges two whole slots, header and body.
void SwapSlots(SlotRecord& a, SlotRecord& b);

} // namespace tarnwick
