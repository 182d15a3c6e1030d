// export: entries as block files, the bytes an image holds for each; one to
// a file named on the line, or several into a folder under the window's
// names for them.
#include "cli/command.h"
#include "cli/images.h"
#include "cli/texts.h"
#include "display/block_file_names.h"
#include "display/messages.h"
#include "image/block_file.h"
#include "image/file_places.h"
#include "image/safe_save.h"
#include "image/save_image.h"

#include <algorithm>
#include <memory>

namespace tarnwick::cli
{

namespace
{

struct ExportOptions
{
    std::string image;
    Arg words{nullptr}; // the entries, and without --to the file last
    std::string folder;
    Arg folderGiven{nullptr};
    WriteOptions write;
};

// --force answers the question about a file that is there; with no
// --no-backup, a file that cannot be kept is not replaced.
class FlagAnswers : public SaveAnswers
{
  public:
    explicit FlagAnswers(bool force) : force_(force) {}
    bool Ask(const SaveQuestion& question) override
    {
        // --force does not stand in for --no-backup: the NoBackup question gets a no even when
        // force_ is set. The other kinds of question are answered by force_ alone.
        return question.kind() != SaveQuestionKind::NoBackup && force_;
    }

  private:
    bool force_;
};

// One entry and the block file it goes to.
struct Target
{
    int k = 0;
    std::string file;
};

// Runs the export of one target, or with dryRun everything but its write.
// A refusal or failure is said, and its code returned.
int ExportOne(const Context& ctx, const ExportOptions& o, const LoadedImage& image, const Target& t,
              bool dryRun)
{
    const SlotRecord& entry = image.slots[static_cast<std::size_t>(t.k)];
    const std::string what = EntryName(image.slots, t.k) + " of " + QuotedName(o.image);
    ExportRequest request(entry, t.file, o.image, BackupsOf(ctx));
    request.policy = o.write.noBackup ? BackupPolicy::None : BackupPolicy::Required;
    request.dryRun = dryRun;
    FlagAnswers answers(o.write.force);
    Told told;
    told.writing = Writing::Export;
    told.path = t.file;
    told.what = what;
    told.folder = request.place.folder;
    told.slots = &image.slots;
    return Tell(ctx, std::move(told), RunExport(request, answers));
}

Change ExportChange(const ExportOptions& o, const LoadedImage& image, const Target& t)
{
    const SlotRecord& entry = image.slots[static_cast<std::size_t>(t.k)];
    return {"export", EntryName(image.slots, t.k) + " of " + QuotedName(o.image) + " to " +
                          QuotedName(t.file) + " (" + std::to_string(BlockBytes(entry).size()) +
                          " bytes)"};
}

} // namespace

Run SetupExport(Options& sub)
{
    auto o = std::make_shared<ExportOptions>();
    sub.Add("IMAGE", o->image, "The image that holds the entries").Required();
    o->words = sub.AddWords("ENTRY", "The entries to export: line numbers (1 is the first) or "
                                     "exact titles; without --to, one ENTRY and then the FILE "
                                     "to write it to, a new one unless --force is given")
                   .Required();
    o->folderGiven =
        sub.Add("--to", o->folder,
                "The folder to write each entry to, as a block file named after its title, "
                "\" (2)\" added to a name that comes again in any case")
            .OptionText("FOLDER");
    AddWriteOptions(sub, o->write);
    sub.Flag("--force", o->write.force,
             "Replace an existing file, a save image included, which is kept as a backup "
             "first");
    sub.Flag("--no-backup", o->write.noBackup,
             "Replace it even when it cannot be kept as a backup");
    return [o](Context& ctx) -> int
    {
        std::vector<std::string> names = o->words.Words();
        const bool intoFolder = o->folderGiven.Count() > 0;
        std::string file;
        if (!intoFolder)
        {
            if (names.size() != 2)
                return ctx.Fail(kUsage, ExportHowText());
            file = names.back();
            names.pop_back();
            if (file.empty())
                return ctx.Fail(kUsage,
                                "export's FILE is empty; it names a file. " + HelpText("export"));
        }
        int code = kDone;
        const std::optional<LoadedImage> image = LoadImage(ctx, o->image, code);
        if (!image)
            return code;
        const std::optional<std::vector<int>> lines =
            FindEntries(ctx, image->slots, o->image, names, code);
        if (!lines)
            return code;
        std::vector<Target> targets;
        if (intoFolder)
        {
            const std::string folder = FolderPrefix(o->folder);
            const std::vector<std::string> files = BlockFileNames(image->slots, *lines);
            for (std::size_t i = 0; i < lines->size(); ++i)
                targets.push_back({(*lines)[i], folder + files[i]});
        }
        else
            targets.push_back({lines->front(), file});

        // Every entry is looked at before any is written: one refused, and
        // nothing is.
        int worst = kDone;
        for (const Target& t : targets)
            worst = std::max(worst, ExportOne(ctx, *o, *image, t, true));
        if (worst != kDone)
            return worst;
        for (const Target& t : targets)
        {
            if (!o->write.dryRun)
            {
                if (const int written = ExportOne(ctx, *o, *image, t, false); written != kDone)
                    return written;
            }
            ctx.out << ChangeLine(ExportChange(*o, *image, t), o->write.dryRun) << '\n';
        }
        if (o->write.dryRun)
            ctx.out << DryRunText() << '\n';
        return kDone;
    };
}

} // namespace tarnwick::cli
