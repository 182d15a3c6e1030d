// The image reader on arbitrary bytes: it must never crash, must keep its
// limits, and whatever it reads must write back and read back unchanged.
#include "fuzz_support.h"
#include "image/block_file.h"
#include "image/safe_save.h"
#include "image/save_conversation.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace
{

using namespace tarnwick;
using fuzz::Require;

// Entries are the slots before the first empty one.
int Entries(const PaneSlots& slots)
{
    // The bound is tested before the index, so a pane with no empty slot stops at kSlotsPerPane
    // without reading past the end.
    int n = 0;
    while (n < kSlotsPerPane && !IsEmptySlot(slots[static_cast<std::size_t>(n)]))
        ++n;
    return n;
}

// Compares the counts first, then slot by slot up to that count. What lies behind the first empty
// slot of either pane is not compared.
void RequireSameEntries(const PaneSlots& want, const PaneSlots& got, const char* what)
{
    const int n = Entries(want);
    Require(Entries(got) == n, what);
    for (int i = 0; i < n; ++i)
        Require(want[static_cast<std::size_t>(i)] == got[static_cast<std::size_t>(i)], what);
}

void FileRoundTrip(const PaneSlots& slots, const std::vector<std::uint8_t>& built)
{
    // Over whatever the scratch file holds, with no backup: Yes to every question.
    struct Yes : SaveAnswers
    {
        bool Ask(const SaveQuestion&) override { return true; }
    } yes;
    SaveRequest request(slots, fuzz::ScratchFile("image.sav"),
                        BackupPlace{std::string(), RealFileSystem(), nullptr});
    request.policy = BackupPolicy::None;
    Require(As<end::Written>(RunSave(request, yes)) != nullptr,
            "the save failed on entries that fit");

    std::FILE* f = std::fopen(fuzz::ScratchFile("image.sav").c_str(), "rb");
    Require(f != nullptr, "saved image cannot be opened");
    std::vector<std::uint8_t> onDisk(kImageSize + 1);
    const std::size_t n = std::fread(onDisk.data(), 1, onDisk.size(), f);
    std::fclose(f);
    onDisk.resize(n);
    Require(onDisk == built, "the save wrote other bytes than BuildImage");

    SlotTable back;
    const ReadResult read =
        ReadSRAM(back, fuzz::ScratchFile("image.sav"), Pane::Source, RealFileSystem());
    Require(read.status == ReadStatus::Ok, "ReadSRAM failed on a saved image");
    RequireSameEntries(slots, back.pane(Pane::Source), "saved file reads back different");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The same bytes as a block file: taken only when they are one whole
    // block, which then writes back as exactly these bytes.
    const BlockFileRead block =
        ParseBlockFile(std::span(data, size), static_cast<std::int64_t>(size));
    if (block.ok())
        Require(BlockBytes(block.block) == std::vector<std::uint8_t>(data, data + size),
                "a block file writes back other bytes");

    const ParsedImage parsed = ParseImage(std::span(data, size));
    Require(Entries(parsed.slots) <= kMaxEntries, "more than 40 entries");
    // Entries stops at the first gap, so the check above misses a filled slot behind one: with
    // slots 0 to 2 filled, 3 empty and 40 filled it counts 3 and passes, and this line catches it.
    Require(IsEmptySlot(parsed.slots[kMaxEntries]), "slot 40 is not empty");
    Require(CountSlots(parsed.slots) == Entries(parsed.slots), "CountSlots disagrees");

    const std::int32_t blockBytes = WrittenBlockBytes(parsed.slots);
    const std::vector<std::uint8_t> built = BuildImage(parsed.slots);
    if (blockBytes > kMaxBlockBytes)
    {
        // An empty vector is how BuildImage refuses. With no image to read back, the run ends
        // here.
        Require(built.empty(), "BuildImage built entries that do not fit");
        return 0;
    }
    Require(built.size() == static_cast<std::size_t>(kImageSize), "image is not 65,536 bytes");

    const ParsedImage again = ParseImage(built);
    Require(!again.unshown.moreThan40(), "a written image reads as more than 40 blocks");
    RequireSameEntries(parsed.slots, again.slots, "written image reads back different");

    // Counts just the inputs whose entries fit, as the others have returned: the first of them
    // goes to disk, then every 512th after it.
    if (fuzz::TimeForDisk())
        FileRoundTrip(parsed.slots, built);
    return 0;
}
