// copy and import: entries appended to a destination with the copy's rule,
// all of them or none.
#include "cli/command.h"
#include "cli/images.h"
#include "cli/texts.h"
#include "display/messages.h"
#include "edit/pane_edits.h"
#include "edit/repeats.h"
#include "image/block_file.h"
#include "image/save_image.h"

#include <memory>

namespace tarnwick::cli
{

namespace
{

// An entry on its way in, and how the messages name it.
struct Incoming
{
    // A copy of the record, so it does not depend on the image or file it was read from.
    SlotRecord entry;
    std::string name;
};

// The destination with every incoming entry appended, or the refusal of the
// first that may not go in. A copy of a save the destination holds is named
// on standard error; with replace it takes that entry's place instead.
int AppendAll(const Context& ctx, const WriteOptions& write, const std::string& destPath,
              const std::vector<Incoming>& incoming, const char* verb, bool replace,
              std::vector<SlotRecord> zeroFilled = {})
{
    int code = kDone;
    const std::optional<Destination> dest = LoadDestination(ctx, destPath, true, code);
    if (!dest)
        return code;
    // All edits go to this working copy. A refusal halfway returns before WriteDestination, so
    // entries appended earlier in the loop never reach the file.
    PaneSlots slots = dest->image.slots;
    std::vector<Change> changes;
    if (!dest->image.existed)
        changes.push_back({"create", QuotedName(destPath) + " as an empty image"});
    for (const Incoming& in : incoming)
    {
        const int line = CountSlots(slots) + 1;
        if (const CopyRefusal refusal = AppendCopy(slots, in.entry); refusal != CopyRefusal::None)
            return ctx.Fail(kRefused, CopyRefusedText(in.name, destPath, refusal));
        // The search runs after the append, so slots also hold what earlier turns added, not just
        // what the file held.
        const std::vector<Repeat> repeats = FindRepeats(slots, {line - 1});
        if (!repeats.empty() && replace)
        {
            ReplaceHeld(slots, repeats.front());
            changes.push_back({verb, in.name + " in place of line " +
                                         std::to_string(repeats.front().held + 1) + " of " +
                                         QuotedName(destPath)});
            continue;
        }
        // Without --replace a repeat is only a warning: the entry stays appended and the exit code
        // is not changed by it.
        if (!repeats.empty())
            ctx.Warn(QuotedName(destPath) + ": " + RepeatText(slots, repeats.front(), &ShownTitle) +
                     " --replace puts the copy in its place.");
        changes.push_back(
            {verb, in.name + " to line " + std::to_string(line) + " of " + QuotedName(destPath)});
    }
    // The only write, reached once every entry has been accepted.
    return WriteDestination(ctx, write, *dest, slots, changes, std::move(zeroFilled));
}

// The parser writes straight into these fields, so the object must stay where it is from setup
// until the command has run.
struct CopyOptions
{
    std::string source;
    std::vector<std::string> entries;
    std::string dest;
    bool replace = false;
    WriteOptions write;
};

struct ImportOptions
{
    std::string dest;
    std::vector<std::string> files;
    bool replace = false;
    WriteOptions write;
};

// The block file at path, or its refusal said.
std::optional<SlotRecord> ReadBlock(const Context& ctx, const std::string& path, int& code)
{
    // On failure the message is shown here and code is set, so the caller only has to return it.
    BlockFileRead read = ReadBlockFile(path, ctx.fs);
    if (read.ok())
        return std::move(read.block);
    // A file that cannot be opened or read ends with 3; one that was read but is not accepted as a
    // block ends with 1.
    const bool failed =
        read.status == BlockFileStatus::CannotOpen || read.status == BlockFileStatus::CannotRead;
    code =
        ctx.Fail(failed ? kFileError : kRefused, BlockFileMessage(path, read, kImageNotBlockHint));
    return std::nullopt;
}

// Shared by copy and import, whose --replace goes through the same AppendAll.
constexpr const char* kReplaceHelp =
    "An entry the image already holds a copy of (the same title and type) takes that copy's "
    "place instead of being appended";

} // namespace

Run SetupCopy(Options& sub)
{
    auto o = std::make_shared<CopyOptions>();
    sub.Add("SOURCE", o->source, "The image to copy from").Required();
    // The list takes as many words as are given, which is why the destination is a named option
    // and not a last word.
    sub.Add("ENTRY", o->entries,
            "Entries to copy, in this order: line numbers (1 is the first) or exact titles")
        .Required();
    sub.Add("--to", o->dest, "The image to append them to; made when it does not exist")
        .TypeName("DEST")
        .Required();
    sub.Flag("--replace", o->replace, kReplaceHelp);
    AddSaveOptions(sub, o->write);
    return [o](Context& ctx) -> int
    {
        int code = kDone;
        const std::optional<LoadedImage> source = LoadImage(ctx, o->source, code);
        if (!source)
            return code;
        std::vector<Incoming> incoming;
        // Every name is resolved before the destination is loaded, so one unknown entry ends the
        // command with nothing appended. The same order is kept in incoming.
        for (const std::string& name : o->entries)
        {
            // The index counts from 0, unlike the line numbers typed by the user.
            const std::optional<int> k = FindEntry(ctx, source->slots, o->source, name, code);
            if (!k)
                return code;
            incoming.push_back({source->slots[static_cast<std::size_t>(*k)],
                                EntryName(source->slots, *k) + " of " + QuotedName(o->source)});
        }
        // What ZeroFilledOf tells about the source goes on to WriteDestination; import passes no
        // such list.
        return AppendAll(ctx, o->write, o->dest, incoming, "copy", o->replace,
                         ZeroFilledOf(*source));
    };
}

Run SetupImport(Options& sub)
{
    auto o = std::make_shared<ImportOptions>();
    // The destination comes first here because FILE takes all the words that follow.
    sub.Add("DEST", o->dest, "The image to append to; made when it does not exist").Required();
    sub.Add("FILE", o->files, "Block files, each one whole block as export writes it").Required();
    sub.Flag("--replace", o->replace, kReplaceHelp);
    AddSaveOptions(sub, o->write);
    return [o](Context& ctx) -> int
    {
        int code = kDone;
        std::vector<Incoming> incoming;
        // All files are read before the destination is loaded, so a bad third file keeps the first
        // two out as well.
        for (const std::string& path : o->files)
        {
            std::optional<SlotRecord> block = ReadBlock(ctx, path, code);
            if (!block)
                return code;
            // The name is built first because it reads the block's header, and the next line moves
            // the block away.
            std::string name = QuotedName(path) + " (" + Quoted(ShownTitle(block->header)) + ")";
            incoming.push_back({std::move(*block), std::move(name)});
        }
        return AppendAll(ctx, o->write, o->dest, incoming, "import", o->replace);
    };
}

} // namespace tarnwick::cli
