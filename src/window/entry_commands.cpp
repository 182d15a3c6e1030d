#include "window/entry_commands.h"

#include "display/codepage.h"
#include "display/listing.h"
#include "display/messages.h"
#include "image/block_file.h"
#include "image/file_places.h"
#include "settings/settings.h"
#include "window/destination_edits.h"
#include "window/pane_lists.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace tarnwick
{

namespace
{

bool EndsWithBlockExtension(const std::string& path)
{
    const std::string_view extension = kBlockFileExtension;
    if (path.size() < extension.size())
        return false;
    return std::equal(extension.begin(), extension.end(), path.end() - extension.size(),
                      [](char a, char b)
                      { return a == std::tolower(static_cast<unsigned char>(b)); });
}

struct ReadFile
{
    std::string path;
    BlockFileRead read;
};

void ImportReads(FileControls& c, const std::vector<ReadFile>& files)
{
    for (const ReadFile& file : files)
    {
        if (!file.read.ok())
        {
            c.messages.Show(BlockFileMessage(file.path, file.read), Buttons::Ok);
            return;
        }
    }
    PaneSlots dest = c.table.pane(Pane::Destination);
    for (const ReadFile& file : files)
    {
        if (const CopyRefusal refusal = AppendCopy(dest, file.read.block);
            refusal != CopyRefusal::None)
        {
            c.messages.Show(ImportRefusedMessage(file.path, CopyRefusalMessage(refusal)),
                            Buttons::Ok);
            return;
        }
    }
    const PaneSlots before = std::exchange(c.table.pane(Pane::Destination), std::move(dest));
    std::vector<int> added;
    for (int k = CountSlots(before); k < CountSlots(c.table, Pane::Destination); ++k)
        added.push_back(k);
    RecordEdit(c, before, StepLabel("Import", c.table.pane(Pane::Destination), added));
    refreshlisting(c.table, Pane::Destination, c.slist2, c.ldeststats);
    c.messages.Show(ImportedMessage(static_cast<int>(added.size())), Buttons::Ok);
}

// The export's questions in message boxes, as Save asks its own.
class MessageBoxExportAnswers : public SaveAnswers
{
  public:
    MessageBoxExportAnswers(MessageBox& messages, std::string path, std::string folder,
                            bool replaceAnswered)
        : messages_(messages), path_(std::move(path)), folder_(std::move(folder)),
          replaceAnswered_(replaceAnswered)
    {
    }
    bool Ask(const SaveQuestion& question) override
    {
        // Replace All answered it for every file of an export of several.
        if (replaceAnswered_ && question.kind() == SaveQuestionKind::Overwrite)
            return true;
        // Named, since an export of several lines may ask of several files.
        std::string text = OverwriteQuestion(path_);
        if (const auto* noBackup = question.as<ask::NoBackup>())
            text = BackupFailedQuestion(path_, folder_, noBackup->error);
        else if (question.as<ask::OverAnImage>() != nullptr)
            text = SaveQuestionAsked(question, {});
        // Yes to any loses the file there, or its only copy.
        return messages_.Show(text, Buttons::YesNo, Answer::No) == Answer::Yes;
    }

  private:
    MessageBox& messages_;
    std::string path_;
    std::string folder_;
    bool replaceAnswered_;
};

} // namespace

namespace
{

std::string EntryWhat(const SlotRecord& entry)
{
    return Quoted(Cp1252ToUtf8(TitleText(entry.header)));
}

// Writes entry to path with the export's questions; false when it failed
// and said why.
bool ExportTo(FileControls& c, Pane pane, const SlotRecord& entry, const std::string& path,
              bool replaceAnswered = false)
{
    const std::string image = (pane == Pane::Source ? c.tSource : c.tDest).Text();
    const BackupPlace place{c.backupFolder, c.fs, nullptr};
    MessageBoxExportAnswers answers(c.messages, path, c.backupFolder, replaceAnswered);
    ExportRequest request(entry, path, image, place);
    // Neither pane's image is ever replaced by a block file: the one named
    // in its box, nor the one its list was loaded from.
    request.openImages = {c.tSource.Text(), c.tDest.Text()};
    for (const LoadedFile& loaded : c.loaded)
        request.openImages.push_back(loaded.path);
    Told told;
    told.writing = Writing::Export;
    told.path = path;
    told.what = EntryWhat(entry);
    // A question answered No is the user's choice, and no failure.
    const ReplaceOutcome outcome = RunExport(request, answers);
    return ShowOutcome(c, told, outcome) || As<end::Declined>(outcome) != nullptr;
}

// Each entry to a block file of its own in a folder the user chooses. Those
// that no name would make a block file are named first, in one message; the
// first failure to write ends the export.
void ExportSeveral(FileControls& c, EntryFileDialog& dialog, Pane pane,
                   const std::vector<int>& lines)
{
    const PaneSlots& slots = c.table.pane(pane);
    std::vector<int> exportable;
    std::string refused;
    for (const int k : lines)
    {
        const SlotRecord& entry = slots[static_cast<std::size_t>(k)];
        if (const BlockFileRead back = CheckExportable(entry); !back.ok())
            refused += (refused.empty() ? "" : "\r\n") +
                       ExportRefusedMessage(EntryWhat(entry), "", BlockFileReason(back));
        else
            exportable.push_back(k);
    }
    if (!refused.empty())
        c.messages.Show(refused, Buttons::Ok);
    if (exportable.empty())
        return;
    const FileDialogRequest request{kBlockFileFilter, kExportSeveralTitle, ChosenFolder(c, pane),
                                    ""};
    const std::string chosen = dialog.Folder(request);
    if (chosen.empty())
        return;
    const std::string folder = FolderPrefix(chosen);
    const std::vector<std::string> names = BlockFileNames(slots, exportable);
    // One question for every file that is there already.
    std::vector<std::string> there;
    for (const std::string& name : names)
    {
        if (NameTaken(folder + name, c.fs))
            there.push_back(name);
    }
    Answer answer = Answer::ReplaceAll;
    if (!there.empty())
        answer = c.messages.Show(ExistingFilesQuestion(folder, there, names.size()),
                                 Buttons::ReplaceAllSkipCancel, Answer::Cancel);
    if (answer != Answer::ReplaceAll && answer != Answer::SkipExisting)
        return;
    int written = 0;
    int skipped = 0;
    for (std::size_t i = 0; i < exportable.size(); ++i)
    {
        if (std::find(there.begin(), there.end(), names[i]) != there.end() &&
            answer == Answer::SkipExisting)
        {
            ++skipped;
            continue;
        }
        if (!ExportTo(c, pane, slots[static_cast<std::size_t>(exportable[i])], folder + names[i],
                      true))
            return;
        ++written;
    }
    c.messages.Show(ExportedMessage(folder, written, skipped), Buttons::Ok);
}

} // namespace

void ExportEntry(FileControls& c, EntryFileDialog& dialog, Pane pane)
{
    const ListBox& list = pane == Pane::Source ? c.slist1 : c.slist2;
    const int count = CountSlots(c.table.pane(pane));
    std::vector<int> lines = list.SelectedIndices();
    std::erase_if(lines, [count](int k) { return k < 0 || k >= count; });
    if (lines.size() > 1)
    {
        ExportSeveral(c, dialog, pane, lines);
        return;
    }
    const int k = list.ListIndex();
    if (k < 0 || k >= count)
        return;
    const SlotRecord& entry = c.table.slot(pane, k);
    // Refused before the dialog: no file name makes such an entry one.
    if (const BlockFileRead back = CheckExportable(entry); !back.ok())
    {
        c.messages.Show(ExportRefusedMessage(EntryWhat(entry), "", BlockFileReason(back)),
                        Buttons::Ok);
        return;
    }
    const FileDialogRequest request{kBlockFileFilter, kExportTitle, ChosenFolder(c, pane),
                                    BlockFileName(entry.header, k)};
    const std::string path = dialog.SaveFile(request);
    if (!path.empty())
        ExportTo(c, pane, entry, path);
}

void ImportEntries(FileControls& c, EntryFileDialog& dialog)
{
    const FileDialogRequest request{kBlockFileFilter, kImportTitle,
                                    ChosenFolder(c, Pane::Destination), ""};
    const std::vector<std::string> paths = dialog.OpenFiles(request);
    if (!paths.empty())
        ImportBlockFiles(c, paths);
}

void ImportBlockFiles(FileControls& c, const std::vector<std::string>& paths)
{
    std::vector<ReadFile> files;
    for (const std::string& path : paths)
        files.push_back({path, ReadBlockFile(path, c.fs)});
    ImportReads(c, files);
}

void DropOnDestination(FileControls& c, const std::vector<std::string>& files,
                       const std::vector<std::string>& notLocal)
{
    std::vector<ReadFile> blocks;
    std::vector<std::string> images;
    std::vector<std::string> others;
    for (const std::string& path : files)
    {
        BlockFileRead read = ReadBlockFile(path, c.fs);
        // A file named as a block file is one, so that a damaged one is
        // refused by name rather than opened as an image.
        if (read.ok() || EndsWithBlockExtension(path))
            blocks.push_back({path, std::move(read)});
        else if (read.status == BlockFileStatus::Image)
            images.push_back(path);
        else
            others.push_back(path);
    }
    if (blocks.empty())
    {
        OpenFiles(c, Pane::Destination, files, notLocal);
        return;
    }
    ImportReads(c, blocks);
    others.insert(others.end(), notLocal.begin(), notLocal.end());
    if (!images.empty() || !others.empty())
        c.messages.Show(NotImportedMessage(images, others), Buttons::Ok);
}

} // namespace tarnwick
