/*
 * Turns the results of comparing, copying and merging images into the sentences a user reads.
 * Nothing here alters an image: results come in as const values and text goes out. Entry titles
 * are looked up by line in the PaneSlots that a result's line numbers refer to, or read from the
 * records the result carries, then quoted and joined, so the slots passed must be the ones those
 * lines index. Lines count from 0 in the data and from 1 in the text. A TitleForm parameter picks
 * how titles are written; where there is none, WindowTitle does. Play-time differences all go
 * through PlayTimeDifference, which drops the sign, so the words around it must give the
 * direction.
 */
#include "display/compare_messages.h"

#include "display/details.h"
#include "display/messages.h"

#include <algorithm>
#include <iterator>

namespace tarnwick
{

// None is the one refusal with a null text, so a caller must test for it before using the result
// as a string.
const char* CopyRefusalMessage(CopyRefusal refusal)
{
    switch (refusal)
    {
    case CopyRefusal::Limit:
        return kLimitMessage;
    case CopyRefusal::Cfg:
        return kCfgMessage;
    case CopyRefusal::None:
        break;
    }
    return nullptr;
}

// No pair in refused may hold CopyRefusal::None: its message is null and is appended to a string
// below. An empty list gives an empty text.
std::string CopiesRefusedMessage(const PaneSlots& source,
                                 const std::vector<std::pair<int, CopyRefusal>>& refused)
{
    // A vector searched in order rather than a map, so the groups come out in the order their
    // refusals first appear, and the titles in the order of the lines.
    std::vector<std::pair<CopyRefusal, std::vector<std::string>>> groups;
    for (const auto& [s, refusal] : refused)
    {
        auto group =
            std::find_if(groups.begin(), groups.end(),
                         [refusal = refusal](const auto& g) { return g.first == refusal; });
        // The insert may move the groups in memory, so the iterator it returns replaces the old
        // one before the title is added.
        if (group == groups.end())
            group = groups.insert(groups.end(), {refusal, {}});
        group->second.push_back(Quoted(WindowTitle(At(source, s).header)));
    }
    std::string text;
    for (const auto& [refusal, titles] : groups)
    {
        // The line break goes before each group but the first, so the text neither starts nor ends
        // with one.
        if (!text.empty())
            text += "\r\n";
        text += JoinedWithAnd(titles) + (titles.size() == 1 ? " was" : " were") + " not copied. " +
                CopyRefusalMessage(refusal);
    }
    return text;
}

// With a count of 0, or a count of 1 and a null entry, the label is the bare command. For a count
// above 1 entry is not looked at and may be null.
std::string StepLabel(std::string_view command, const BlockHeader* entry, std::size_t count)
{
    std::string label(command);
    if (count == 1 && entry != nullptr)
        label.append(1, ' ').append(Quoted(WindowTitle(*entry)));
    else if (count > 1)
        label.append(1, ' ').append(std::to_string(count)).append(" entries");
    return label;
}

std::string StepLabel(std::string_view command, const PaneSlots& slots,
                      const std::vector<int>& lines)
{
    // The range is tested before At is called, so a single line outside 0 to kSlotsPerPane - 1
    // passes a null entry and the label falls back to the bare command. Several lines are only
    // counted, so their values are not checked.
    const bool one = lines.size() == 1 && lines.front() >= 0 && lines.front() < kSlotsPerPane;
    return StepLabel(command, one ? &At(slots, lines.front()).header : nullptr, lines.size());
}

std::string RepeatText(const PaneSlots& dest, const Repeat& repeat, TitleForm title)
{
    std::string text = "Line " + std::to_string(repeat.line + 1) + ", " +
                       Quoted(title(At(dest, repeat.line).header)) + ", repeats line " +
                       std::to_string(repeat.held + 1);
    // Tested before the play time, since the frames == 0 text says that the bytes differ and would
    // be false for a byte-for-byte repeat.
    if (repeat.sameBytes)
        return text + ", byte for byte.";
    if (repeat.frames == 0)
        return text + ", at the same play time with other bytes.";
    // The sign of frames is that of the repeating line against the held one: 3600 reads "with
    // 00:01:00 (3600 frames) more play time", and -3600 the same with "less".
    return text + ", with " + PlayTimeDifference(repeat.frames) +
           (repeat.frames > 0 ? " more" : " less") + " play time.";
}

std::string RepeatsText(const PaneSlots& dest, const std::vector<Repeat>& repeats, TitleForm title)
{
    // Caps the length of the text. Five repeats give three full sentences and then "2 more lines
    // repeat earlier ones."
    constexpr std::size_t kNamed = 3;
    std::vector<std::string> sentences;
    for (std::size_t i = 0; i < repeats.size() && i < kNamed; ++i)
        sentences.push_back(RepeatText(dest, repeats[i], title));
    if (repeats.size() > kNamed)
        sentences.push_back(std::to_string(repeats.size() - kNamed) +
                            " more lines repeat earlier ones.");
    std::string text;
    // append(0, ' ') adds nothing, so the first sentence gets no leading space and each later one
    // gets a single space before it.
    for (const std::string& sentence : sentences)
        text.append(text.empty() ? 0 : 1, ' ').append(sentence);
    return text;
}

namespace
{

// Each value in lines must be a valid line of slots, as it goes to At unchecked.
std::string TitlesOf(const PaneSlots& slots, const std::vector<int>& lines, TitleForm title)
{
    std::vector<std::string> names;
    for (const int k : lines)
        names.push_back(Quoted(title(At(slots, k).header)));
    return JoinedWithAnd(names);
}

// For merge results, which carry the entries themselves rather than lines of a pane.
std::string TitlesOf(const std::vector<SlotRecord>& entries, TitleForm title)
{
    std::vector<std::string> names;
    for (const SlotRecord& r : entries)
        names.push_back(Quoted(title(r.header)));
    return JoinedWithAnd(names);
}

std::string CountedEntries(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

} // namespace

// The words stand inside brackets in CopyNewerMessage, which is why they start in lower case and
// have no full stop.
const char* NewerRefusalText(NewerRefusal refusal)
{
    switch (refusal)
    {
    case NewerRefusal::Cfg:
        return kCfgRule;
    case NewerRefusal::Limit:
        return kLimitRule;
    case NewerRefusal::Space:
        return "it would not fit in the image";
    }
    return "";
}

std::string PlayTimeDifference(std::int64_t frames)
{
    // The count is made positive before both uses, so PlayTime is never given a negative value.
    // "frame" is singular at exactly 1; 0 reads "0 frames".
    const std::int64_t n = frames < 0 ? -frames : frames;
    return PlayTime(n) + " (" + std::to_string(n) + (n == 1 ? " frame)" : " frames)");
}

// The result is a phrase without a capital or a full stop, for the caller to set in a sentence of
// its own.
std::string StandingWords(const EntryStanding& s, const std::string& here, const std::string& there)
{
    switch (s.standing)
    {
    case Standing::OnlyHere:
        return "only in " + here;
    case Standing::OnlyThere:
        return "only in " + there;
    case Standing::Same:
        return "the same in both";
    case Standing::NewerHere:
        return "newer in " + here + " by " + PlayTimeDifference(s.frames);
    // An older entry here is told as a newer one there, so the name switches to there while the
    // difference, its sign dropped, reads the same.
    case Standing::OlderHere:
        return "newer in " + there + " by " + PlayTimeDifference(s.frames);
    case Standing::Differs:
        return "the same play time in both, but other bytes";
    }
    return "";
}

std::string MarkText(const EntryStanding& s)
{
    switch (s.standing)
    {
    case Standing::OnlyHere:
        return "New: not in the Destination";
    case Standing::Same:
        return "The same as in the Destination";
    case Standing::NewerHere:
        return "Newer than in the Destination by " + PlayTimeDifference(s.frames);
    case Standing::OlderHere:
        return "Older than in the Destination by " + PlayTimeDifference(s.frames);
    case Standing::Differs:
        return "Differs from the Destination at the same play time";
    // A Source line always has an entry on the Source side, so this standing has no words and
    // gives the empty text.
    case Standing::OnlyThere:
        break;
    }
    return "";
}

namespace
{

std::string LineNumbers(const std::vector<int>& lines)
{
    std::vector<std::string> numbers;
    for (const int k : lines)
        numbers.push_back(std::to_string(k + 1));
    return (lines.size() == 1 ? "line " : "lines ") + JoinedWithAnd(numbers);
}

} // namespace

// The standing is read from the side of pane: NewerHere on a Destination line means that the
// Destination has more play time. Parts are joined with "; ", and a mark with none of them gives
// "".
std::string LineMarkText(const LineMark& mark, Pane pane)
{
    const bool source = pane == Pane::Source;
    // Returns before anything else is read, so a CFG line shows this text alone even if a standing
    // or repeats are set.
    if (mark.neverCopied)
        return "CFG: the emulator's settings, never copied";
    std::string text;
    if (mark.standing != nullptr)
    {
        // MarkText words a standing from the Source's side only, so the Destination has its own
        // words below. OnlyThere matches none of them and leaves the text empty.
        if (source)
            text = MarkText(*mark.standing);
        else if (mark.standing->standing == Standing::OnlyHere)
            text = "Only here: not in the Source";
        else if (mark.standing->standing == Standing::Same)
            text = "The same as in the Source";
        else if (mark.standing->standing == Standing::NewerHere)
            text =
                "More play time than in the Source by " + PlayTimeDifference(mark.standing->frames);
        else if (mark.standing->standing == Standing::OlderHere)
            text =
                "Less play time than in the Source by " + PlayTimeDifference(mark.standing->frames);
        else if (mark.standing->standing == Standing::Differs)
            text = "Differs from the Source at the same play time";
    }
    // The separator depends on whether text already holds something, so a line without a standing
    // can start with its repeats.
    const auto add = [&text](const std::string& part)
    { text += text.empty() ? part : "; " + part; };
    if (mark.sameHere.size() > 1)
        add("held " + std::to_string(mark.sameHere.size()) + " times in this list, on " +
            LineNumbers(mark.sameHere));
    // A single line on the other side is not mentioned. The pane named is the other one: a Source
    // line speaks of the Destination.
    if (mark.sameThere.size() > 1)
        add(std::string(source ? "the Destination" : "the Source") + " holds it on " +
            LineNumbers(mark.sameThere));
    return text;
}

// The order of the rows is the order in which a legend lists them. The texts are worded to fit
// both panes, since one legend serves the two.
std::vector<MarkMeaning> MarkLegend()
{
    return {
        {MarkKind::New, "New: the Source holds a save the Destination lacks (in the Destination: "
                        "only here)"},
        {MarkKind::Same, "The same: both lists hold this save, byte for byte"},
        {MarkKind::More, "Newer: more play time than the other list's copy"},
        {MarkKind::Less, "Older: less play time than the other list's copy"},
        {MarkKind::Differs, "Differs: the same play time, other bytes"},
        {MarkKind::Repeated, "Dot: the list holds this save more than once"},
        {MarkKind::NeverCopied, "CFG: the emulator's settings, never copied"},
    };
}

// Each non-empty list of r gives one sentence, in a fixed order: copied, replaced, refused, then
// left alone. All titles are read from source, those of replaced entries too, so source must still
// hold the lines that r names.
std::string CopyNewerMessage(const CopyNewerResult& r, const PaneSlots& source, TitleForm title)
{
    const auto sourceLines = [](const std::vector<NewerCopy>& copies)
    {
        std::vector<int> lines;
        for (const NewerCopy& c : copies)
            lines.push_back(c.source);
        return lines;
    };
    std::vector<std::string> parts;
    if (!r.copied.empty())
        parts.push_back("Copied " + TitlesOf(source, sourceLines(r.copied), title) +
                        " to the Destination.");
    if (!r.replaced.empty())
        parts.push_back("Replaced the older " + TitlesOf(source, sourceLines(r.replaced), title) +
                        " in the Destination.");
    if (!r.refused.empty())
    {
        // Each refused entry carries its own reason in brackets, so entries refused for different
        // reasons can share one sentence.
        std::vector<std::string> refused;
        for (const NewerRefused& x : r.refused)
            refused.push_back(Quoted(title(At(source, x.entry.source).header)) + " (" +
                              NewerRefusalText(x.refusal) + ")");
        parts.push_back("Not copied: " + JoinedWithAnd(refused) + ".");
    }
    if (!r.differing.empty())
        parts.push_back("Left alone: " + TitlesOf(source, sourceLines(r.differing), title) +
                        (r.differing.size() == 1 ? " has" : " have") +
                        " the same play time in both images but other bytes.");
    // Reached only when all four lists are empty, so no entry was copied, replaced, refused or
    // found to differ at the same play time.
    if (parts.empty())
        return "Nothing to copy: the Destination holds every Source entry, with as much play "
               "time or more.";
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

// The result is meant for a merge that went through; r.status is not looked at here, and
// MergeRefusedMessage words the refusals. Each clause brings its own leading space, which works
// because the first sentence is always there.
std::string MergedMessage(const std::string& path, const MergeResult& r, TitleForm title,
                          const std::string& fileChanges)
{
    std::string text = "Merged the Destination's edits with " + QuotedName(path) + " as it is now.";
    if (!fileChanges.empty())
        text += " From the file: " + fileChanges + ".";
    if (!r.added.empty())
        text += " Added " + TitlesOf(r.added, title) + ".";
    if (!r.removed.empty())
        text += " Deleted " + TitlesOf(r.removed, title) + ".";
    if (!r.changed.empty())
        text += " Kept your copy of " + TitlesOf(r.changed, title) + ".";
    // This clause and the two after it tell of clashes, where the file and the window both touched
    // an entry, and each says whose copy stayed. They are kept apart from the plain edits above so
    // that the user can check them before saving.
    if (!r.keptChanged.empty())
        text += " Kept " + TitlesOf(r.keptChanged, title) +
                ", which you deleted: the file's copy changed since it was loaded.";
    if (!r.notTaken.empty())
        text += " Kept the file's copy of " + TitlesOf(r.notTaken, title) +
                ": it changed there as well as here.";
    if (!r.keptRemoved.empty())
        text += " Kept your copy of " + TitlesOf(r.keptRemoved, title) +
                ", which the file no longer holds.";
    return text + " Nothing is written until you Save.";
}

namespace
{

// Why a merge was refused; a merge that went through has no row.
struct MergeWords
{
    MergeStatus status;
    // A plain function pointer, so the lambdas in the table must capture nothing; what they need,
    // they read from the result passed in.
    std::string (*why)(const MergeResult& r);
};

// Rows are found by status, so their order is free. A status without a row gives an empty message,
// so a new kind of refusal needs a row here to be told at all.
constexpr MergeWords kMergeWords[] = {
    {MergeStatus::TooMany,
     [](const MergeResult& r)
     {
         return "the result would hold " + CountedEntries(static_cast<std::size_t>(r.entries)) +
                ", more than 40";
     }},
    {MergeStatus::TooLarge,
     [](const MergeResult& r)
     {
         return "the result would take " + std::to_string(r.blockBytes) +
                " bytes, more than an image holds (" + std::to_string(kMaxBlockBytes) + ")";
     }},
    {MergeStatus::NotAnImage,
     [](const MergeResult&) { return std::string("the file is no longer an image"); }},
    {MergeStatus::CannotRead, [](const MergeResult& r) { return ErrorReason(r.error); }},
};

} // namespace

std::string MergeRefusedMessage(const std::string& path, const MergeResult& r)
{
    // The projection compares the status member of each row with r.status, so no lambda is needed.
    // The end of the table must be ruled out before row is used.
    const auto row = std::ranges::find(kMergeWords, r.status, &MergeWords::status);
    if (row == std::end(kMergeWords))
        return "";
    return "Could not merge with " + QuotedName(path) + ": " + row->why(r) +
           ". Nothing was changed.";
}

// Added and changed entries are looked up in newer, removed ones in older, as that is where each
// still has a line. Swapping the two arguments would name the wrong entries.
std::string ChangesText(const EntryChanges& c, const PaneSlots& older, const PaneSlots& newer,
                        TitleForm title)
{
    if (c.none())
        return "no entry changed";
    std::vector<std::string> parts;
    if (!c.added.empty())
        parts.push_back("added " + TitlesOf(newer, c.added, title));
    if (!c.removed.empty())
        parts.push_back("removed " + TitlesOf(older, c.removed, title));
    for (const EntryStanding& s : c.changed)
    {
        // For these standings "here" is the newer image, so s.here is a line of newer and a
        // positive s.frames means play time gained since older.
        const std::string name = Quoted(title(At(newer, s.here).header));
        if (s.frames > 0)
            parts.push_back(name + " played " + PlayTimeDifference(s.frames) + " more");
        else if (s.frames < 0)
            parts.push_back(name + " played " + PlayTimeDifference(s.frames) + " less");
        else
            parts.push_back(name + " changed at the same play time");
    }
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "; ") + part;
    return text;
}

std::string BackupChangedText(const StepChanges& step, const PaneSlots* older,
                              const PaneSlots* newer, TitleForm title)
{
    // The older image is checked first: a backup that cannot be read gives no text, while a
    // missing later side still gives a line that says so.
    if (older == nullptr)
        return "";
    if (!step.known || newer == nullptr)
        return "Then: not known, as neither a newer backup nor the image can be read";
    // A negative step.newer means that the later side is the image as it is now, not another
    // backup, which picks "Since: " over "Then: ".
    return std::string(step.newer < 0 ? "Since: " : "Then: ") +
           ChangesText(step.changes, *older, *newer, title);
}

// Tells the same step as BackupChangedText but with the backup as the subject, so the words turn
// round: what was added later is what the backup lacks, and what was removed later is what it
// still holds.
std::string BackupAgainstLaterText(const StepChanges& step, const PaneSlots* older,
                                   const PaneSlots* newer, TitleForm title)
{
    if (older == nullptr)
        return "";
    if (!step.known || newer == nullptr)
        return "Against later saves: not known, as neither a newer backup nor the image can be "
               "read";
    const EntryChanges& c = step.changes;
    const std::string against =
        step.newer < 0 ? "Against the image now: " : "Against the next backup: ";
    if (c.none())
        return against + "the same entries";
    std::vector<std::string> parts;
    if (!c.added.empty())
        parts.push_back("lacks " + TitlesOf(*newer, c.added, title) + ", added later");
    if (!c.removed.empty())
        parts.push_back("holds " + TitlesOf(*older, c.removed, title) + ", removed later");
    for (const EntryStanding& s : c.changed)
    {
        const std::string name = Quoted(title(At(*newer, s.here).header));
        // The sign of frames is the later side's, so "more" and "less" are the reverse of those in
        // ChangesText. An entry that gained 3600 frames since the backup reads "has 00:01:00 (3600
        // frames) less play time".
        if (s.frames == 0)
            parts.push_back(name + " has other bytes at the same play time");
        else
            parts.push_back(name + " has " + PlayTimeDifference(s.frames) +
                            (s.frames > 0 ? " less" : " more") + " play time");
    }
    std::string text = against;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : "; ") + parts[i];
    return text;
}

// The usual save question comes first and the three answers are explained last, with the file's
// changes between them when they are known.
std::string ChangedOnDiskMergeQuestion(const SaveQuestion& question, const PaneSlots& slots,
                                       const std::string& fileChanges)
{
    std::string text = SaveQuestionText(question, slots, &WindowTitle);
    if (!fileChanges.empty())
        text += " In the file since then: " + fileChanges + ".";
    return text + " Yes saves over it, No keeps it and saves nothing, and Merge puts your edits "
                  "into it as it is now, for you to look at before you save.";
}

} // namespace tarnwick
