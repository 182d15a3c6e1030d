// Builds image bytes block by block, with its own little-endian encoding so
// that a fault shared by the reader and the writer still shows.
#pragma once

#include "image/slot_table.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::test::image
{

class ImageBytes
{
  public:
    explicit ImageBytes(std::vector<std::uint8_t> magic = {0xD7, 0x31, 0xA7, 0x57})
        : bytes_(std::move(magic))
    {
    }

    // A 48-byte header; the title is NUL-filled to 32 bytes.
    ImageBytes& Header(std::int16_t size, std::int16_t type, const std::string& title = "",
                       std::int32_t extra = 0, std::int32_t frames = 0, std::int32_t checksum = 0)
    {
        Le(static_cast<std::uint16_t>(size), 2);
        Le(static_cast<std::uint16_t>(type), 2);
        Le(static_cast<std::uint32_t>(extra), 4);
        Le(static_cast<std::uint32_t>(frames), 4);
        Le(static_cast<std::uint32_t>(checksum), 4);
        std::string padded = title.substr(0, kTitleSize);
        padded.resize(kTitleSize, '\0');
        bytes_.insert(bytes_.end(), padded.begin(), padded.end());
        return *this;
    }

    // A whole block: header, then size - 48 body bytes counting up from fill.
    ImageBytes& Block(std::int16_t size, std::int16_t type, const std::string& title = "",
                      std::uint8_t fill = 0xA0)
    {
        Header(size, type, title);
        return Raw(BodyOf(size, fill));
    }

    ImageBytes& Raw(const std::vector<std::uint8_t>& more)
    {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }

    ImageBytes& Zeros(std::size_t count)
    {
        bytes_.insert(bytes_.end(), count, 0);
        return *this;
    }

    // Cuts the image to its first count bytes.
    ImageBytes& Cut(std::size_t count)
    {
        bytes_.resize(std::min(count, bytes_.size()));
        return *this;
    }

    std::vector<std::uint8_t> bytes() const { return bytes_; }

    static std::vector<std::uint8_t> BodyOf(std::int16_t size, std::uint8_t fill)
    {
        std::vector<std::uint8_t> body(static_cast<std::size_t>(std::max(0, size - 48)));
        for (std::size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<std::uint8_t>(fill + i);
        return body;
    }

  private:
    void Le(std::uint32_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    std::vector<std::uint8_t> bytes_;
};

// The slot a reader should produce for a block.
inline SlotRecord Entry(std::int16_t size, std::int16_t type, const std::string& title = "",
                        std::vector<std::uint8_t> data = {})
{
    SlotRecord slot;
    slot.header.size = size;
    slot.header.type = type;
    std::copy_n(title.begin(), std::min<std::size_t>(title.size(), kTitleSize),
                slot.header.title.begin());
    slot.data = std::move(data);
    return slot;
}

// Entry of a block made by ImageBytes::Block with the same arguments.
inline SlotRecord BlockEntry(std::int16_t size, std::int16_t type, const std::string& title = "",
                             std::uint8_t fill = 0xA0)
{
    return Entry(size, type, title, ImageBytes::BodyOf(size, fill));
}

// The pane that holds the entries from slot 0 on, every other slot cleared.
inline PaneSlots PaneOf(const std::vector<SlotRecord>& entries)
{
    PaneSlots pane{};
    for (SlotRecord& slot : pane)
        ClearSlot(slot);
    std::copy(entries.begin(), entries.end(), pane.begin());
    return pane;
}

inline SlotRecord ClearedSlot()
{
    SlotRecord slot;
    ClearSlot(slot);
    return slot;
}

} // namespace tarnwick::test::image
