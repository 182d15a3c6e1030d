// The words of comparing and merging images and of the destination's edits:
// the copy's refusals, the edit history's step labels, repeated saves, Copy
// Newer, the three-way merge, the marks and what changed between images.
#pragma once

#include "display/listing.h"
#include "edit/copy_newer.h"
#include "edit/merge.h"
#include "edit/pane_edits.h"
#include "edit/repeats.h"
#include "image/compare.h"
#include "image/save_conversation.h"
#include "image/slot_table.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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

// The message box text of a refusal; nullptr for None.
const char* CopyRefusalMessage(CopyRefusal refusal);
// One message for the lines of a copy of several that were refused: their
// titles, grouped by the refusal's text.
std::string CopiesRefusedMessage(const PaneSlots& source,
                                 const std::vector<std::pair<int, CopyRefusal>>& refused);

// A step's label: the command, then the entry's title in quotes for one
// line, or how many entries for several ("Delete "Sky Harbor"", "Copy 3
// entries").
std::string StepLabel(std::string_view command, const PaneSlots& slots,
                      const std::vector<int>& lines);
// The same for count entries, entry the header of the one when count is 1.
std::string StepLabel(std::string_view command, const BlockHeader* entry, std::size_t count);

// The repeat in words, lines counted from 1: "Line 5, "Sky Harbor", repeats
// line 2, with 00:01:00 (3600 frames) more play time."
std::string RepeatText(const PaneSlots& dest, const Repeat& repeat, TitleForm title);
// Several repeats, one sentence each, the first three named and the rest
// counted.
std::string RepeatsText(const PaneSlots& dest, const std::vector<Repeat>& repeats, TitleForm title);

// How two images compare. A play-time difference, its sign dropped:
// "00:01:00 (3600 frames)".
std::string PlayTimeDifference(std::int64_t frames);
// One entry of image here against image there, as the names name them:
// "only in ...", "the same in both", "newer in ... by ...".
std::string StandingWords(const EntryStanding& s, const std::string& here,
                          const std::string& there);
// The sentence that explains a Source line's mark against the Destination.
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
