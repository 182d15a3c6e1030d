// Every text of the tool's own that the window and the command line show.
// Error values become words in src/display and nowhere else: each subject's
// words in a file of their own, included here, and those of comparing and
// merging two images below.
#pragma once

#include "display/backup_messages.h"
#include "display/load_messages.h"
#include "display/message_words.h"
#include "display/save_messages.h"
#include "display/settings_messages.h"
#include "image/compare.h"
#include "settings/settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

// The copy's two refusals.
inline constexpr const char* kLimitMessage =
    "You've gone over the limit of 40 usable slots! Delete some before adding more.";
inline constexpr const char* kCfgMessage = "Don't port over the CFG.";
// The same two rules in the tool's own words, for every other text that
// names them (the command line, Copy Newer's line); no full stop.
inline constexpr const char* kCfgRule = "an entry titled \"CFG\" is never copied";
inline constexpr const char* kLimitRule = "an image holds at most 40 entries";

// How two images compare. A play-time difference, its sign dropped:
// "00:01:00 (3600 frames)".
std::string PlayTimeDifference(std::int64_t frames);
// One entry of image here against image there, as the names name them:
// "only in ...", "the same in both", "newer in ... by ...".
std::string StandingWords(const EntryStanding& s, const std::string& here,
                          const std::string& there);
// A Source line's mark against the Destination: a word ("new", "the same",
// "newer", "older", "differs") and the sentence that explains it.
const char* MarkWord(Standing standing);
std::string MarkText(const EntryStanding& s);
// Everything a line's mark says.
struct LineMark
{
    const EntryStanding* standing = nullptr; // against the other pane; none before it is there
    bool neverCopied = false;                // a CFG line
    std::vector<int> sameHere;  // lines of this pane that hold the save, when more than one
    std::vector<int> sameThere; // lines of the other pane that hold it, when more than one
};
// The words of a line of pane's mark: its standing against the other pane
// as MarkText says it, then the other lines that hold the same save. ""
// for a line with nothing to say.
std::string LineMarkText(const LineMark& mark, Pane pane);

// What each mark means, in the order a legend lists them.
enum class MarkKind
{
    New,
    Same,
    More,
    Less,
    Differs,
    Repeated,
    NeverCopied,
};
struct MarkMeaning
{
    MarkKind kind;
    const char* text;
};
std::vector<MarkMeaning> MarkLegend();
// Why Copy Newer left one entry out, without a full stop.
const char* NewerRefusalText(NewerRefusal refusal);
// What Copy Newer did with the source's entries.
std::string CopyNewerMessage(const CopyNewerResult& r, const PaneSlots& source, TitleForm title);
// The window's question when the file changed on disk, with Merge as a
// third answer; fileChanges, as ChangesText words them, what the file's
// entries did since Load ("" when not known).
std::string ChangedOnDiskMergeQuestion(const SaveQuestion& question, const PaneSlots& slots,
                                       const std::string& fileChanges = "");
// What a merge with the file at path took from it (fileChanges, as
// ChangesText words them; "" for none told) and did with the window's edits.
std::string MergedMessage(const std::string& path, const MergeResult& r, TitleForm title,
                          const std::string& fileChanges = "");
std::string MergeRefusedMessage(const std::string& path, const MergeResult& r);
// What changed from older to newer: `added "A"; removed "B"; "C" played
// 00:01:00 (3600 frames) more`; "no entry changed" when none did.
std::string ChangesText(const EntryChanges& c, const PaneSlots& older, const PaneSlots& newer,
                        TitleForm title);
// What one backup holds against what came after it (the next newer backup,
// or the image now), from the backup's side: `Against the image now: lacks
// "A", added later; holds "B", removed later; "C" has 00:01:00 (3600
// frames) less play time`; "" for a backup that cannot be compared.
std::string BackupAgainstLaterText(const StepChanges& step, const PaneSlots* older,
                                   const PaneSlots* newer, TitleForm title);
// What one of an image's backups changed into: the next newer backup, or
// the image now; "" for a backup that cannot be compared.
std::string BackupChangedText(const StepChanges& step, const PaneSlots* older,
                              const PaneSlots* newer, TitleForm title);

} // namespace tarnwick
