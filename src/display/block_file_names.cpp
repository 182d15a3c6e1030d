#include "display/block_file_names.h"

#include "display/codepage.h"
#include "display/listing.h"
#include "image/block_file.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tarnwick
{

namespace
{

// Bytes no file name should hold on any system the file may travel to, the
// code page's controls and its undefined bytes among them.
bool Unsafe(unsigned char b)
{
    constexpr std::string_view kReserved = "/\\:*?\"<>|";
    return IsControlByte(b) || kReserved.find(static_cast<char>(b)) != std::string_view::npos;
}

} // namespace

std::string BlockFileName(const BlockHeader& header, int k)
{
    std::string title = TitleText(header);
    for (char& ch : title)
    {
        if (Unsafe(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    // No hidden file, and none that a system trims to another name.
    const std::size_t first = title.find_first_not_of(" ._");
    if (first == std::string::npos)
        return "entry " + std::to_string(k + 1) + kBlockFileExtension;
    title = title.substr(first, title.find_last_not_of(" .") + 1 - first);
    return Cp1252ToUtf8(title) + kBlockFileExtension;
}

std::vector<std::string> BlockFileNames(const PaneSlots& slots, const std::vector<int>& lines)
{
    std::vector<std::string> names;
    std::vector<std::string> taken; // compared as a system that ignores case would
    const auto folded = [](std::string name)
    {
        for (char& ch : name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return name;
    };
    for (const int k : lines)
    {
        const std::string proposed = BlockFileName(slots[static_cast<std::size_t>(k)].header, k);
        const std::string_view extension = kBlockFileExtension;
        const std::string stem = proposed.substr(0, proposed.size() - extension.size());
        std::string name = proposed;
        for (int n = 2; std::find(taken.begin(), taken.end(), folded(name)) != taken.end(); ++n)
            name = stem + " (" + std::to_string(n) + ")" + std::string(extension);
        taken.push_back(folded(name));
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace tarnwick
