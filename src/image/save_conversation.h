// The save: the destination's refusal and questions, and those of the file
// it would replace, asked by the guarded replace in its one order for both
// front ends. The window answers the questions with its message boxes, the
// command line with its flags.
#pragma once

#include "image/locked_replace.h"
#include "image/questions.h"
#include "image/safe_save.h"
#include "image/save_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick
{

// Why a save of the destination should not go ahead as it stands, first
// refusal first: too large is final, hidden entries are the user's call.
enum class SaveRefusal
{
    None,
    TooLarge,     // the entries do not fit in an image
    HidesEntries, // an entry before others ends the chain the next load reads
};

struct SaveCheck
{
    SaveRefusal refusal = SaveRefusal::None;
    std::int32_t blockBytes = 0;
    HiddenEntries hidden;
};

SaveCheck CheckSave(const PaneSlots& slots);

// Whether Yes may lose what another program wrote or what the user has, so
// that Enter must not answer it: every question but the plain overwrite one,
// whose file is kept as a backup.
bool YesMayLose(SaveQuestionKind kind);

struct SaveRequest
{
    SaveRequest(const PaneSlots& destination, std::string file, BackupPlace backups)
        : slots(destination), path(std::move(file)), place(std::move(backups))
    {
    }

    const PaneSlots& slots;
    std::string path;
    BackupPlace place;
    BackupPolicy policy = BackupPolicy::Required;
    // What Load read of path: a file that differs now is asked about. None
    // when the destination did not come from path.
    const OnDisk* loaded = nullptr;
    // The file as the caller holds it: the save replaces exactly what it
    // read. None: the conversation reads the file and takes the lock only
    // once the questions are answered, so no question holds up another
    // writer.
    const LockedFile* held = nullptr;
    // The entries were not read from path (another file was loaded, or
    // none): a save image there is asked about with its count and theirs.
    bool otherFile = false;
    // Entries that a read filled with zeros where the file ended inside their
    // body; writing one is asked about.
    std::vector<SlotRecord> zeroFilled;
    bool dryRun = false; // everything but the write
};

// Runs the checks and questions, then the save.
// The entries too large for an image are refused before any question.
ReplaceOutcome RunSave(const SaveRequest& request, SaveAnswers& answers);

} // namespace tarnwick
