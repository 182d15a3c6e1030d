/*
 * Builds the same block bytes whenever it is given the same arguments, so a test can make a block
 * again and compare it, and passes lists of blocks through a pane to BuildImage for whole images.
 */
#include "window/sample_images.h"

#include "image/save_image.h"
#include "support/temp_dir.h"

#include <algorithm>

namespace tarnwick::test
{

SlotRecord MakeBlock(std::string_view title, std::int16_t type, int bodyBytes, std::int32_t frames)
{
    SlotRecord r;
    r.header.title.fill(0);
    std::copy_n(title.begin(), std::min<std::size_t>(title.size(), kTitleSize),
                r.header.title.begin());
    r.header.type = type;
    r.header.frames = frames;
    // For "A" with 12 body bytes this is 1 * 4099 + 12 = 4111; type and frames play no part.
    r.header.checksum = static_cast<std::int32_t>(title.size()) * 4099 + bodyBytes;
    r.data.resize(static_cast<std::size_t>(bodyBytes));
    for (std::size_t i = 0; i < r.data.size(); ++i)
        r.data[i] = static_cast<std::uint8_t>(title.empty() ? i : title[i % title.size()] + i);
    r.header.size = static_cast<std::int16_t>(kHeaderSize + bodyBytes);
    return r;
}

PaneSlots PaneOf(const std::vector<SlotRecord>& entries)
{
    PaneSlots slots{};
    std::copy(entries.begin(), entries.end(), slots.begin());
    return slots;
}

void WriteImage(const std::string& path, const std::vector<SlotRecord>& entries)
{
    WriteAll(path, BuildImage(PaneOf(entries)));
}

std::vector<std::uint8_t> StubWithABlockBehind()
{
    std::vector<std::uint8_t> image =
        BuildImage(PaneOf({MakeBlock("A", 0, 12), MakeBlock("Stub", 0, 0)}));
    const std::vector<std::uint8_t> behind = BlockBytes(MakeBlock("Behind", 1, 12));
    // Past the 4 bytes before the first block, A takes 48 + 12 = 60 and the stub's header 48, so
    // this lands at 112.
    std::copy(behind.begin(), behind.end(), image.begin() + 4 + 60 + 48);
    return image;
}

} // namespace tarnwick::test
