#include "edit/repeats.h"

#include "edit/pane_edits.h"
#include "image/compare.h"

namespace tarnwick
{

namespace
{

const SlotRecord& At(const PaneSlots& slots, int k)
{
    return slots[static_cast<std::size_t>(k)];
}

} // namespace

std::vector<int> LinesOfSaveIn(const PaneSlots& pane, const SlotRecord& entry)
{
    std::vector<int> lines;
    const int count = CountSlots(pane);
    for (int j = 0; j < count; ++j)
    {
        if (SameSave(At(pane, j), entry))
            lines.push_back(j);
    }
    return lines;
}

std::vector<int> LinesOfSave(const PaneSlots& pane, int k)
{
    if (k < 0 || k >= CountSlots(pane))
        return {};
    return LinesOfSaveIn(pane, At(pane, k));
}

std::vector<Repeat> FindRepeats(const PaneSlots& dest, const std::vector<int>& lines)
{
    std::vector<Repeat> repeats;
    for (const int k : lines)
    {
        const std::vector<int> same = LinesOfSave(dest, k);
        if (same.empty() || same.front() == k)
            continue;
        const SlotRecord& copy = At(dest, k);
        const SlotRecord& held = At(dest, same.front());
        repeats.push_back(
            {k, same.front(), copy == held, std::int64_t{copy.header.frames} - held.header.frames});
    }
    return repeats;
}

bool ReplaceHeld(PaneSlots& dest, const Repeat& repeat)
{
    const int count = CountSlots(dest);
    if (repeat.held < 0 || repeat.line <= repeat.held || repeat.line >= count ||
        !SameSave(At(dest, repeat.line), At(dest, repeat.held)))
        return false;
    dest[static_cast<std::size_t>(repeat.held)] = At(dest, repeat.line);
    return RemoveEntry(dest, repeat.line);
}

std::string RepeatText(const PaneSlots& dest, const Repeat& repeat, TitleForm title)
{
    std::string text = "Line " + std::to_string(repeat.line + 1) + ", " +
                       Quoted(title(At(dest, repeat.line).header)) + ", repeats line " +
                       std::to_string(repeat.held + 1);
    if (repeat.sameBytes)
        return text + ", byte for byte.";
    if (repeat.frames == 0)
        return text + ", at the same play time with other bytes.";
    return text + ", with " + PlayTimeDifference(repeat.frames) +
           (repeat.frames > 0 ? " more" : " less") + " play time.";
}

std::string RepeatsText(const PaneSlots& dest, const std::vector<Repeat>& repeats, TitleForm title)
{
    constexpr std::size_t kNamed = 3;
    std::vector<std::string> sentences;
    for (std::size_t i = 0; i < repeats.size() && i < kNamed; ++i)
        sentences.push_back(RepeatText(dest, repeats[i], title));
    if (repeats.size() > kNamed)
        sentences.push_back(std::to_string(repeats.size() - kNamed) +
                            " more lines repeat earlier ones.");
    std::string text;
    for (const std::string& sentence : sentences)
        text.append(text.empty() ? 0 : 1, ' ').append(sentence);
    return text;
}

} // namespace tarnwick
