// export: one entry as a block file, the bytes an image holds for it.
#include "cli/command.h"
#include "cli/images.h"
#include "cli/texts.h"
#include "display/messages.h"
#include "image/block_file.h"
#include "image/save_image.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace tarnwick::cli
{

namespace
{

struct ExportOptions
{
    EntryArguments named;
    std::string file;
    WriteOptions write;
};

} // namespace

Run SetupExport(CLI::App& sub)
{
    auto o = std::make_shared<ExportOptions>();
    AddEntryArguments(sub, o->named);
    sub.add_option("FILE", o->file, "The block file to write; an existing one is replaced")
        ->required();
    AddWriteOptions(sub, o->write);
    return [o](Context& ctx) -> int
    {
        int code = kDone;
        const std::optional<NamedEntry> named = LoadEntry(ctx, o->named, code);
        if (!named)
            return code;
        const std::vector<std::uint8_t> bytes = BlockBytes(named->slot());
        const Change change{"export", EntryName(named->image.slots, named->k) + " of " +
                                          QuotedName(o->named.image) + " to " +
                                          QuotedName(o->file) + " (" +
                                          std::to_string(bytes.size()) + " bytes)"};
        if (o->write.dryRun)
        {
            ctx.out << ChangeLine(change, true) << '\n' << DryRunText() << '\n';
            return kDone;
        }
        const FileResult written = WriteBlockFile(o->file, named->slot(), ctx.fs);
        if (!written.ok())
            return ctx.Fail(kFileError, SaveFailedMessage(ShownName(o->file), written));
        ctx.out << ChangeLine(change, false) << '\n';
        return kDone;
    };
}

} // namespace tarnwick::cli
