// diff and merge: which of two images holds the newer copy of each save, and
// bringing over what is new or newer.
#include "cli/command.h"
#include "cli/images.h"
#include "cli/listing_json.h"
#include "cli/texts.h"
#include "display/codepage.h"
#include "display/details.h"
#include "display/listing.h"
#include "display/messages.h"
#include "edit/copy_newer.h"
#include "image/compare.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace tarnwick::cli
{

namespace
{

struct DiffOptions
{
    std::string a;
    std::string b;
    bool json = false;
    bool changed = false; // only the saves that are not the same in both
};

struct MergeOptions
{
    std::string source;
    std::string dest;
    bool newer = false;
    bool json = false;
    WriteOptions write;
};

// What a merge does with the source's entries, for --json: each by its
// source line, title and type, with where it went or why it did not.
Json MergeJson(const MergeOptions& o, const CopyNewerResult& r, const LoadedImage& source,
               const Destination& dest, bool written)
{
    // Takes a line of the source, not of DEST. The fields shared by the lists below are made here,
    // and each list adds its own.
    const auto item = [&](int k)
    {
        const BlockHeader& h = source.slots[static_cast<std::size_t>(k)].header;
        Json j;
        j["source_line"] = k + 1;
        j["title"] = Cp1252ToUtf8(TitleText(h));
        j["type"] = h.type;
        return j;
    };
    Json merge;
    merge["source"] = ShownName(o.source);
    merge["dest"] = ShownName(o.dest);
    merge["dry_run"] = o.write.dryRun;
    merge["written"] = written;
    // Needs both: a dry run into a DEST that does not exist reports created as false, because no
    // file was made.
    merge["created"] = written && !dest.image.existed;
    merge["copied"] = Json::array();
    for (const NewerCopy& c : r.copied)
    {
        Json j = item(c.source);
        j["dest_line"] = c.dest + 1;
        merge["copied"].push_back(std::move(j));
    }
    merge["replaced"] = Json::array();
    for (const NewerCopy& c : r.replaced)
    {
        Json j = item(c.source);
        j["dest_line"] = c.dest + 1;
        // Source minus destination, widened to 64 bits before the subtraction. dest.image still
        // holds the entry that was replaced, because SetupMerge lets CopyNewer edit a copy of the
        // slots.
        j["frames_difference"] =
            std::int64_t{source.slots[static_cast<std::size_t>(c.source)].header.frames} -
            dest.image.slots[static_cast<std::size_t>(c.dest)].header.frames;
        merge["replaced"].push_back(std::move(j));
    }
    // Both arrays are made before the loops, so a reader finds the keys even when nothing lands in
    // them.
    merge["left_alone"] = Json::array();
    merge["refused"] = Json::array();
    // The refused list of the result is split in two: a CFG goes under left_alone, while an entry
    // stopped by the limit or by space goes under refused. SetupMerge draws the same line for its
    // warnings and exit code, so the two places have to change together.
    for (const NewerRefused& x : r.refused)
    {
        Json j = item(x.entry.source);
        const bool byRule = x.refusal == NewerRefusal::Cfg;
        j["reason"] = byRule ? "cfg" : x.refusal == NewerRefusal::Limit ? "limit" : "space";
        merge[byRule ? "left_alone" : "refused"].push_back(std::move(j));
    }
    // Pairs where neither copy is known to be newer matter only when replacing was asked for.
    // Without --newer they are not listed in the object.
    if (o.newer)
    {
        for (const NewerCopy& d : r.differing)
        {
            Json j = item(d.source);
            j["dest_line"] = d.dest + 1;
            j["reason"] = "same_play_time";
            merge["left_alone"].push_back(std::move(j));
        }
    }
    return merge;
}

// Here is A and there is B, so OlderHere becomes newer_b: the key names the image that holds the
// newer copy, not the older one.
const char* StandingKey(Standing standing)
{
    switch (standing)
    {
    case Standing::OnlyHere:
        return "only_a";
    case Standing::OnlyThere:
        return "only_b";
    case Standing::Same:
        return "same";
    case Standing::NewerHere:
        return "newer_a";
    case Standing::OlderHere:
        return "newer_b";
    case Standing::Differs:
        return "differs";
    }
    return "";
}

// The entry a standing is about: A's when there is one.
const SlotRecord& Subject(const EntryStanding& s, const PaneSlots& a, const PaneSlots& b)
{
    // A negative index means the image lacks the entry. At least one of the two must be present,
    // since B's index is used unchecked when A's is negative.
    return s.here >= 0 ? a[static_cast<std::size_t>(s.here)] : b[static_cast<std::size_t>(s.there)];
}

Json DiffJson(const std::vector<EntryStanding>& standings, const LoadedImage& a,
              const LoadedImage& b)
{
    Json entries = Json::array();
    for (const EntryStanding& s : standings)
    {
        Json entry;
        const BlockHeader& h = Subject(s, a.slots, b.slots).header;
        entry["title"] = Cp1252ToUtf8(TitleText(h));
        entry["type"] = h.type;
        entry["status"] = StandingKey(s.standing);
        // A side without the entry is written as null, and frames_difference is null unless both
        // sides have it, so a missing copy cannot be mistaken for a difference of 0.
        entry["a"] = s.here >= 0 ? EntryJson(a.slots, s.here) : Json();
        entry["b"] = s.there >= 0 ? EntryJson(b.slots, s.there) : Json();
        entry["frames_difference"] = s.here >= 0 && s.there >= 0 ? Json(s.frames) : Json();
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

Run SetupDiff(Options& sub)
{
    auto o = std::make_shared<DiffOptions>();
    sub.Add("A", o->a, "The first image").Required();
    sub.Add("B", o->b, "The image to compare it with").Required();
    sub.Flag("--json", o->json, "Print the comparison as one JSON object");
    sub.Flag("--changed", o->changed, "Print only the saves that are not the same in both");
    return [o](Context& ctx) -> int
    {
        int code = kDone;
        // A is loaded first, and a failure ends the command there, so with two unreadable images
        // only A's failure is told.
        const std::optional<LoadedImage> a = LoadImage(ctx, o->a, code);
        if (!a)
            return code;
        const std::optional<LoadedImage> b = LoadImage(ctx, o->b, code);
        if (!b)
            return code;
        // The order of the arguments decides what here and there mean: A is here, B is there.
        // Subject, StandingKey and DiffJson rely on it.
        std::vector<EntryStanding> standings = CompareEntries(a->slots, b->slots);
        // As diff(1) and cmp answer: 1 when they differ.
        const int differ =
            std::all_of(standings.begin(), standings.end(),
                        [](const EntryStanding& s) { return s.standing == Standing::Same; })
                ? kDone
                : kRefused;
        // Filtered before the output splits, so --changed shortens the JSON as well as the text.
        // The exit code is already settled and is the same either way, since only Same entries are
        // dropped.
        if (o->changed)
            std::erase_if(standings,
                          [](const EntryStanding& s) { return s.standing == Standing::Same; });
        if (o->json)
        {
            Json diff;
            diff["a"] = ShownName(o->a);
            diff["b"] = ShownName(o->b);
            diff["entries"] = DiffJson(standings, *a, *b);
            ctx.out << DumpJson(diff) << '\n';
            return differ;
        }
        // With --changed an empty list may simply mean that nothing differs, so nothing is printed
        // then and the exit code gives the answer.
        if (standings.empty() && !o->changed)
            ctx.out << NoEntriesText(o->a) << " " << NoEntriesText(o->b) << '\n';
        for (const EntryStanding& s : standings)
        {
            const BlockHeader& h = Subject(s, a->slots, b->slots).header;
            ctx.out << Quoted(ShownTitle(h)) << " (" << TypeName(h.type)
                    << "): " << StandingWords(s, QuotedName(o->a), QuotedName(o->b)) << '\n';
        }
        return differ;
    };
}

Run SetupMerge(Options& sub)
{
    auto o = std::make_shared<MergeOptions>();
    sub.Add("SOURCE", o->source, "The image to bring entries from").Required();
    sub.Add("--into", o->dest, "The image to bring them into; made when it does not exist")
        .TypeName("DEST")
        .Required();
    sub.Flag("--newer", o->newer,
             "Also replace an entry of DEST where SOURCE holds more play time of it");
    sub.Flag("--json", o->json,
             "Print what is (or with --dry-run would be) copied, replaced and left as one JSON "
             "object");
    AddSaveOptions(sub, o->write);
    return [o](Context& ctx) -> int
    {
        int code = kDone;
        const std::optional<LoadedImage> source = LoadImage(ctx, o->source, code);
        if (!source)
            return code;
        // The true lets a DEST that does not exist load as an empty image, with existed set to
        // false; the change list and the JSON read that flag later.
        const std::optional<Destination> dest = LoadDestination(ctx, o->dest, true, code);
        if (!dest)
            return code;
        // CopyNewer edits this copy. dest->image keeps the entries as loaded, which the report on
        // replaced entries and the save itself still need.
        PaneSlots slots = dest->image.slots;
        const CopyNewerResult r = CopyNewer(
            source->slots, slots, o->newer ? NewerScope::NewAndNewer : NewerScope::NewOnly);
        const auto from = [&](int k)
        { return EntryName(source->slots, k) + " of " + QuotedName(o->source); };
        // A CFG is never copied, by rule: it is left alone, as a save whose
        // two copies neither is known to be newer is, and that is no failure.
        // An entry that was wanted and did not fit is.
        int refused = kDone;
        bool leftAlone = false;
        for (const NewerRefused& x : r.refused)
        {
            const bool byRule = x.refusal == NewerRefusal::Cfg;
            ctx.Warn((byRule ? "Left alone: " : "Not copied: ") + from(x.entry.source) + ": " +
                     NewerRefusalText(x.refusal) + ".");
            leftAlone = leftAlone || byRule;
            // Once an entry did not fit, the code stays kRefused; a CFG later in the list does not
            // set it back. The entries that did fit are still saved below, so kRefused can come
            // back from a merge that wrote the file.
            refused = byRule ? refused : kRefused;
        }
        // Neither copy is known to be newer: the user decides, as in the window.
        if (o->newer)
        {
            // These are warnings only: refused is not touched, so a merge that leaves such pairs
            // alone can still end with kDone.
            for (const NewerCopy& d : r.differing)
                ctx.Warn("Left alone: " + from(d.source) + ": " +
                         StandingWords({Standing::Differs}, {}, {}) + ".");
            leftAlone = leftAlone || !r.differing.empty();
        }
        // Returns before WriteDestination, so a DEST that does not exist is not created when
        // nothing was copied. An entry that did not fit still decides the exit code.
        if (!r.changed())
        {
            if (o->json)
                ctx.out << DumpJson(MergeJson(*o, r, *source, *dest, false)) << '\n';
            else
                ctx.out << NothingToMergeText(o->source, o->dest, o->newer, leftAlone) << '\n';
            return refused;
        }
        std::vector<Change> changes;
        if (!dest->image.existed)
            changes.push_back({"create", QuotedName(o->dest) + " as an empty image"});
        for (const NewerCopy& c : r.copied)
            changes.push_back({"copy", from(c.source) + " to line " + std::to_string(c.dest + 1) +
                                           " of " + QuotedName(o->dest)});
        for (const NewerCopy& c : r.replaced)
        {
            // Read from the loaded image, because slots already holds the replacement on this line
            // and would give a difference of zero.
            const SlotRecord& older = dest->image.slots[static_cast<std::size_t>(c.dest)];
            const SlotRecord& newer = source->slots[static_cast<std::size_t>(c.source)];
            changes.push_back(
                {"replace",
                 EntryName(dest->image.slots, c.dest) + " of " + QuotedName(o->dest) + " with " +
                     from(c.source) + ", " +
                     PlayTimeDifference(std::int64_t{newer.header.frames} - older.header.frames) +
                     " newer"});
        }
        // With --json the object says what the change lines would.
        std::ostringstream lines;
        // Only the normal output goes to the buffer, whose text is then dropped. Errors keep going
        // to ctx.err, so a failed save is still told under --json.
        const Context quiet{lines, ctx.err, ctx.fs};
        // The source's cut-short entry is passed along because a copy of it may now be among the
        // slots to save; WriteDestination adds DEST's own.
        const int written = WriteDestination(o->json ? quiet : ctx, o->write, *dest, slots, changes,
                                             ZeroFilledOf(*source));
        // A failed save outranks refused, and no JSON object is printed for it, so the object does
        // not describe a merge that did not happen.
        if (written != kDone)
            return written;
        // WriteDestination returns kDone for a dry run too, so written has to come from the
        // option.
        if (o->json)
            ctx.out << DumpJson(MergeJson(*o, r, *source, *dest, !o->write.dryRun)) << '\n';
        return refused;
    };
}

} // namespace tarnwick::cli
