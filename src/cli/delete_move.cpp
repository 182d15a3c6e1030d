// delete and move: the window's destination edits, then the save.
#include "cli/command.h"
#include "cli/images.h"
#include "cli/texts.h"
#include "display/messages.h"
#include "edit/pane_edits.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace tarnwick::cli
{

namespace
{

// The parser writes into these fields while it reads the command line; the function SetupDelete
// returns reads them afterwards.
struct DeleteOptions
{
    std::string dest;
    std::vector<std::string> entries;
    WriteOptions write;
};

struct MoveOptions
{
    std::string dest;
    std::vector<std::string> entries;
    bool up = false;
    bool down = false;
    int to = 0; // a line from 1
    // Tells a --to that was given from one left out, which the number in to cannot do: with --to 0
    // the value equals the default, yet the count is 1 and the line is refused as out of range.
    Arg toGiven{nullptr};
    WriteOptions write;
};

} // namespace

Run SetupDelete(Options& sub)
{
    // Shared with the returned function, which reads the options after SetupDelete itself has
    // ended; a plain local would be gone by then.
    auto o = std::make_shared<DeleteOptions>();
    sub.Add("DEST", o->dest, "The image to delete from").Required();
    sub.Add("ENTRY", o->entries, "Entries to delete: line numbers (1 is the first) or titles")
        .Required();
    AddSaveOptions(sub, o->write);
    return [o](Context& ctx) -> int
    {
        int code = kDone;
        // The false means a DEST that does not exist is a failure here, not an empty image to
        // start from.
        const std::optional<Destination> dest = LoadDestination(ctx, o->dest, false, code);
        if (!dest)
            return code;
        std::optional<std::vector<int>> lines =
            FindEntries(ctx, dest->image.slots, o->dest, o->entries, code);
        if (!lines)
            return code;
        // Built before the sort and from the loaded slots, so the lines printed follow the order
        // the user named the entries in and show their original line numbers.
        std::vector<Change> changes;
        for (const int k : *lines)
            changes.push_back(
                {"delete", EntryName(dest->image.slots, k) + " of " + QuotedName(o->dest)});
        // From the bottom up, so each line still names the entry it named.
        std::sort(lines->begin(), lines->end(), std::greater<>());
        PaneSlots slots = dest->image.slots;
        for (const int k : *lines)
            RemoveEntry(slots, k);
        return WriteDestination(ctx, o->write, *dest, slots, changes);
    };
}

Run SetupMove(Options& sub)
{
    auto o = std::make_shared<MoveOptions>();
    sub.Add("DEST", o->dest, "The image that holds the entries").Required();
    sub.Add("ENTRY", o->entries,
            "Entries to move: line numbers (1 is the first) or exact titles; several move "
            "together, as the window moves the lines selected")
        .Required();
    Arg up = sub.Flag("--up", o->up, "Move each one line up, past the entry above");
    Arg down = sub.Flag("--down", o->down, "Move each one line down, past the entry below");
    o->toGiven = sub.Add("--to", o->to,
                         "Take them, in their order, to stand together from line LINE; the "
                         "others keep their order")
                     .OptionText("LINE");
    // Together these make the three ways to move exclude one another, so the if chain below meets
    // one at most. Giving none of them is caught when the command runs.
    up.Excludes(down).Excludes(o->toGiven);
    down.Excludes(o->toGiven);
    AddSaveOptions(sub, o->write);
    return [o](Context& ctx) -> int
    {
        const bool toLine = o->toGiven.Count() > 0;
        if (!o->up && !o->down && !toLine)
            return ctx.Fail(kUsage, MoveHowText());
        int code = kDone;
        const std::optional<Destination> dest = LoadDestination(ctx, o->dest, false, code);
        if (!dest)
            return code;
        const PaneSlots& before = dest->image.slots;
        const std::optional<std::vector<int>> named =
            FindEntries(ctx, before, o->dest, o->entries, code);
        if (!named)
            return code;
        // A set drops the order in which the entries were named: they move in the order they stand
        // in the image. FindEntries has already refused an entry named twice, so set.count()
        // equals the number of names.
        SlotSet set;
        for (const int k : *named)
            set.set(static_cast<std::size_t>(k));
        const int count = CountSlots(before);
        const int n = static_cast<int>(set.count());
        // The block's first line; the entries outside it keep their order.
        if (toLine && (o->to < 1 || o->to > count))
            return ctx.Fail(kUsage, NoLineText(o->dest, std::to_string(o->to), EntryList(before)));
        if (toLine && o->to > count - n + 1)
            return ctx.Fail(kUsage, BlockPastTheEndText(o->dest, n, o->to, count - n + 1));
        PaneSlots slots = before;
        SlotSet after;
        if (o->up)
            after = MoveEntriesUp(slots, set);
        else if (o->down)
            after = MoveEntriesDown(slots, set);
        else
        {
            // The gap before the LINE-th of the entries that stay.
            int gap = count;
            for (int k = 0, stays = 0; k < count; ++k)
            {
                if (set.test(static_cast<std::size_t>(k)))
                    continue;
                if (stays++ == o->to - 1)
                {
                    gap = k;
                    break;
                }
            }
            after = MoveEntriesTo(slots, set, gap);
        }
        // Each entry's line before and after, in the order of the lines.
        std::vector<Change> changes;
        // Both lists rise, so from[i] and to[i] are the same entry only as long as a move keeps
        // the chosen entries in their order and their number. A move that broke this would put
        // wrong pairs in the report or run past the end of to.
        std::vector<int> from, to;
        for (int k = 0; k < count; ++k)
        {
            if (set.test(static_cast<std::size_t>(k)))
                from.push_back(k);
            if (after.test(static_cast<std::size_t>(k)))
                to.push_back(k);
        }
        for (std::size_t i = 0; i < from.size(); ++i)
        {
            if (from[i] != to[i])
                changes.push_back({"move", EntryName(before, from[i]) + " of " +
                                               QuotedName(o->dest) + " to line " +
                                               std::to_string(to[i] + 1)});
        }
        // The window's up on the first line and down on the last do nothing.
        if (changes.empty())
        {
            // Counting from 1, as the user does; from holds indices.
            std::vector<std::string> numbers;
            for (const int k : from)
                numbers.push_back(std::to_string(k + 1));
            const std::string what =
                (n == 1 ? EntryName(before, from.front()) : "lines " + JoinedWithAnd(numbers)) +
                " of " + QuotedName(o->dest);
            const std::string where =
                o->up     ? (n == 1 ? "the first line" : "as high as they go")
                : o->down ? (n == 1 ? "the last line" : "as low as they go")
                          : (n == 1 ? "line " : "together from line ") + std::to_string(o->to);
            // Nothing is saved in this case, so the file is left untouched, with or without
            // --dry-run, and the command still succeeds.
            ctx.out << NoMoveText(what, where, n > 1) << '\n';
            return kDone;
        }
        return WriteDestination(ctx, o->write, *dest, slots, changes);
    };
}

} // namespace tarnwick::cli
