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

struct DeleteOptions
{
    std::string dest;
    std::vector<std::string> entries;
    WriteOptions write;
};

struct MoveOptions
{
    std::string dest;
    std::string entry;
    bool up = false;
    bool down = false;
    // Kept as typed; SetupMove subtracts 1 to get an index. The 0 here does not mean "not given",
    // since a user may type 0 and must then be told there is no such line.
    int to = 0; // a line from 1
    // Tells whether --to was on the line at all, which the value of to cannot.
    Arg toGiven{nullptr};
    WriteOptions write;
};

} // namespace

Run SetupDelete(Options& sub)
{
    auto o = std::make_shared<DeleteOptions>();
    sub.Add("DEST", o->dest, "The image to delete from").Required();
    sub.Add("ENTRY", o->entries, "Entries to delete: line numbers (1 is the first) or titles")
        .Required();
    AddSaveOptions(sub, o->write);
    return [o](Context& ctx) -> int
    {
        int code = kDone;
        // With false, a missing file is an error: there is nothing to delete from.
        const std::optional<Destination> dest = LoadDestination(ctx, o->dest, false, code);
        if (!dest)
            return code;
        std::vector<int> lines;
        std::vector<Change> changes;
        for (const std::string& name : o->entries)
        {
            // Looked up in the image as loaded, before any removal, so all names refer to the same
            // listing whatever their order.
            const std::optional<int> k = FindEntry(ctx, dest->image.slots, o->dest, name, code);
            if (!k)
                return code;
            const std::string entry = EntryName(dest->image.slots, *k);
            if (std::find(lines.begin(), lines.end(), *k) != lines.end())
                return ctx.Fail(kUsage, NamedTwiceText(o->dest, entry));
            lines.push_back(*k);
            changes.push_back({"delete", entry + " of " + QuotedName(o->dest)});
        }
        // From the bottom up, so each line still names the entry it named.
        std::sort(lines.begin(), lines.end(), std::greater<>());
        PaneSlots slots = dest->image.slots;
        for (const int k : lines)
            RemoveEntry(slots, k);
        return WriteDestination(ctx, o->write, *dest, slots, changes);
    };
}

Run SetupMove(Options& sub)
{
    auto o = std::make_shared<MoveOptions>();
    sub.Add("DEST", o->dest, "The image that holds the entry").Required();
    AddEntryArgument(sub, o->entry);
    Arg up = sub.Flag("--up", o->up, "Exchange it with the entry above");
    Arg down = sub.Flag("--down", o->down, "Exchange it with the entry below");
    o->toGiven = sub.Add("--to", o->to, "Take it to line LINE; the others keep their order")
                     .OptionText("LINE");
    // These exclusions allow at most one of the three options; the first check in the lambda asks
    // for at least one.
    up.Excludes(down).Excludes(o->toGiven);
    down.Excludes(o->toGiven);
    AddSaveOptions(sub, o->write);
    return [o](Context& ctx) -> int
    {
        // Checked before the load, so a line without a direction neither locks nor reads the file.
        const bool toLine = o->toGiven.Count() > 0;
        if (!o->up && !o->down && !toLine)
            return ctx.Fail(kUsage, MoveHowText());
        int code = kDone;
        const std::optional<Destination> dest = LoadDestination(ctx, o->dest, false, code);
        if (!dest)
            return code;
        const std::optional<int> k = FindEntry(ctx, dest->image.slots, o->dest, o->entry, code);
        if (!k)
            return code;
        const int count = CountSlots(dest->image.slots);
        int target = o->up ? *k - 1 : o->down ? *k + 1 : o->to - 1;
        const std::string entry = EntryName(dest->image.slots, *k) + " of " + QuotedName(o->dest);
        if (toLine && (target < 0 || target >= count))
            return ctx.Fail(
                kUsage, NoLineText(o->dest, std::to_string(o->to), EntryList(dest->image.slots)));
        // The window's up on the first line and down on the last do nothing.
        if (target < 0 || target >= count || target == *k)
        {
            // Reached by --up only from the first line, by --down only from the last, and by --to
            // only when the entry is there already. The command succeeds without saving, so no
            // backup or rewrite comes of it.
            const std::string where = o->up     ? "the first line"
                                      : o->down ? "the last line"
                                                : "line " + std::to_string(*k + 1);
            ctx.out << NoMoveText(entry, where) << '\n';
            return kDone;
        }
        PaneSlots slots = dest->image.slots;
        MoveEntryTo(slots, *k, target);
        return WriteDestination(ctx, o->write, *dest, slots,
                                {{"move", entry + " to line " + std::to_string(target + 1)}});
    };
}

} // namespace tarnwick::cli
