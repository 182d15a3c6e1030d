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

#include <memory>

namespace tarnwick::cli
{

namespace
{

struct DiffOptions
{
    std::string a;
    std::string b;
    bool json = false;
};

struct MergeOptions
{
    std::string source;
    std::string dest;
    bool newer = false;
    WriteOptions write;
};

// The status words of the JSON output, which scripts may compare against. "Here" is image A and
// "there" is B, so an entry that is older here is reported as "newer_b".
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
    // Reached only by a value outside the enumerators above. The switch has no default, so a
    // compiler can warn when a new standing lacks its key.
    return "";
}

// The entry a standing is about: A's when there is one.
const SlotRecord& Subject(const EntryStanding& s, const PaneSlots& a, const PaneSlots& b)
{
    // A negative index means that side lacks the entry; at least one of the two must be valid. The
    // result refers into a or b, so it must not outlive them.
    return s.here >= 0 ? a[static_cast<std::size_t>(s.here)] : b[static_cast<std::size_t>(s.there)];
}

Json DiffJson(const std::vector<EntryStanding>& standings, const LoadedImage& a,
              const LoadedImage& b)
{
    Json entries = Json::array();
    for (const EntryStanding& s : standings)
    {
        Json entry;
        // Title and type come from A's copy when both images hold the entry.
        const BlockHeader& h = Subject(s, a.slots, b.slots).header;
        // JSON text is UTF-8 while the header's title is Windows-1252, hence the conversion. The
        // plain listing uses ShownTitle instead.
        entry["title"] = Cp1252ToUtf8(TitleText(h));
        entry["type"] = h.type;
        entry["status"] = StandingKey(s.standing);
        // A side without the entry gets a default Json value, so each object has the same keys
        // whatever its status.
        entry["a"] = s.here >= 0 ? EntryJson(a.slots, s.here) : Json();
        entry["b"] = s.there >= 0 ? EntryJson(b.slots, s.there) : Json();
        // Play time can be compared only when both sides hold the entry; a plain 0 would read as
        // equal time.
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
    return [o](Context& ctx) -> int
    {
        int code = kDone;
        // Both images are only read, so neither is locked. What could not be shown of them goes to
        // err and does not mix with the results.
        const std::optional<LoadedImage> a = LoadImage(ctx, o->a, code);
        if (!a)
            return code;
        const std::optional<LoadedImage> b = LoadImage(ctx, o->b, code);
        if (!b)
            return code;
        // The argument order fixes the meaning of the standings: the first image is "here", the
        // second "there". StandingKey and StandingWords rely on it.
        const std::vector<EntryStanding> standings = CompareEntries(a->slots, b->slots);
        // Leaves before any plain text is printed, so out holds a single JSON object. Two images
        // without entries give an empty array and not a sentence.
        if (o->json)
        {
            Json diff;
            diff["a"] = ShownName(o->a);
            diff["b"] = ShownName(o->b);
            diff["entries"] = DiffJson(standings, *a, *b);
            ctx.out << DumpJson(diff) << '\n';
            return kDone;
        }
        if (standings.empty())
            ctx.out << NoEntriesText(o->a) << " " << NoEntriesText(o->b) << '\n';
        for (const EntryStanding& s : standings)
        {
            const BlockHeader& h = Subject(s, a->slots, b->slots).header;
            ctx.out << Quoted(ShownTitle(h)) << " (" << TypeName(h.type)
                    << "): " << StandingWords(s, QuotedName(o->a), QuotedName(o->b)) << '\n';
        }
        // Differences are a result and not a failure, so the exit code does not tell whether any
        // were found.
        return kDone;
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
    AddSaveOptions(sub, o->write);
    return [o](Context& ctx) -> int
    {
        int code = kDone;
        const std::optional<LoadedImage> source = LoadImage(ctx, o->source, code);
        if (!source)
            return code;
        const std::optional<Destination> dest = LoadDestination(ctx, o->dest, true, code);
        if (!dest)
            return code;
        // CopyNewer changes this copy in place. The loaded slots are still needed below, to name
        // each replaced entry and to read its old play time.
        PaneSlots slots = dest->image.slots;
        // The result reports by index: source counts in the source's slots, dest in the
        // destination's.
        const CopyNewerResult r = CopyNewer(
            source->slots, slots, o->newer ? NewerScope::NewAndNewer : NewerScope::NewOnly);
        const auto from = [&](int k)
        { return EntryName(source->slots, k) + " of " + QuotedName(o->source); };
        // Unlike copy, a refused entry does not stop the others. It is warned about here and turns
        // the exit code into kRefused at the end.
        for (const NewerRefused& x : r.refused)
            ctx.Warn("Not copied: " + from(x.entry.source) + ": " + NewerRefusalText(x.refusal) +
                     ".");
        // Neither copy is known to be newer: the user decides, as in the window.
        if (o->newer)
        {
            for (const NewerCopy& d : r.differing)
                ctx.Warn("Left alone: " + from(d.source) + ": " +
                         StandingWords({Standing::Differs}, {}, {}) + ".");
        }
        // Settled now because both ways out need it: a merge that changes nothing still ends with
        // 1 when an entry was refused.
        const int refused = r.refused.empty() ? kDone : kRefused;
        // Nothing is written when nothing changed, so the file is not replaced and no backup is
        // made for it.
        if (!r.changed())
        {
            ctx.out << NothingToMergeText(o->source, o->dest, o->newer) << '\n';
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
            // Read from the image as loaded, because slots has already taken the replacement.
            const SlotRecord& older = dest->image.slots[static_cast<std::size_t>(c.dest)];
            const SlotRecord& newer = source->slots[static_cast<std::size_t>(c.source)];
            // The difference is taken in 64 bits, so it cannot wrap in the narrower field: 5400
            // frames against 3600 gives 1800.
            changes.push_back(
                {"replace",
                 EntryName(dest->image.slots, c.dest) + " of " + QuotedName(o->dest) + " with " +
                     from(c.source) + ", " +
                     PlayTimeDifference(std::int64_t{newer.header.frames} - older.header.frames) +
                     " newer"});
        }
        // A failed or refused save outranks entries refused earlier: with one entry refused and
        // the file unwritable the result is 3, and with the save done it is 1.
        const int written =
            WriteDestination(ctx, o->write, *dest, slots, changes, ZeroFilledOf(*source));
        return written != kDone ? written : refused;
    };
}

} // namespace tarnwick::cli
