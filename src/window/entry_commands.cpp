#include "window/entry_commands.h"

#include "display/codepage.h"
#include "display/listing.h"
#include "display/messages.h"
#include "edit/edits.h"
#include "image/block_file.h"
#include "settings/settings.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace tarnwick
{

namespace
{

const char* FolderKeyOf(Pane pane)
{
    return pane == Pane::Source ? "sram8.1" : "sram8.2";
}

// Bytes no file name should hold on any system the file may travel to, the
// code page's controls and its undefined bytes among them.
bool Unsafe(unsigned char b)
{
    constexpr std::string_view kReserved = "/\\:*?\"<>|";
    return IsControlByte(b) || kReserved.find(static_cast<char>(b)) != std::string_view::npos;
}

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
    c.table.pane(Pane::Destination) = std::move(dest);
    c.unsaved.Edited();
    refreshlisting(c.table, Pane::Destination, c.slist2, c.ldeststats);
}

// The export's questions in message boxes, as Save asks its own.
class MessageBoxExportAnswers : public SaveAnswers
{
  public:
    MessageBoxExportAnswers(MessageBox& messages, std::string path, std::string folder)
        : messages_(messages), path_(std::move(path)), folder_(std::move(folder))
    {
    }
    bool Ask(const SaveQuestion& question) override
    {
        const auto* noBackup = question.as<ask::NoBackup>();
        const std::string text = noBackup == nullptr
                                     ? std::string(kOverwriteQuestion)
                                     : BackupFailedQuestion(path_, folder_, noBackup->error);
        // Yes to either loses the file there, or its only copy.
        return messages_.Show(text, Buttons::YesNo, Answer::No) == Answer::Yes;
    }

  private:
    MessageBox& messages_;
    std::string path_;
    std::string folder_;
};

} // namespace

std::string BlockFileName(const BlockHeader& header, int k)
{
    std::string title = TitleText(header);
    for (char& ch : title)
    {
        if (Unsafe(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    // No hidden file, and none that a system trims to another name.
    const std::size_t first = title.find_first_not_of(" ._");
    if (first == std::string::npos)
        return "entry " + std::to_string(k + 1) + kBlockFileExtension;
    title = title.substr(first, title.find_last_not_of(" .") + 1 - first);
    return Cp1252ToUtf8(title) + kBlockFileExtension;
}

void ExportEntry(FileControls& c, EntryFileDialog& dialog, Pane pane)
{
    const ListBox& list = pane == Pane::Source ? c.slist1 : c.slist2;
    const int k = list.ListIndex();
    if (k < 0 || k >= CountSlots(c.table.pane(pane)))
        return;
    const SlotRecord& entry = c.table.slot(pane, k);
    const std::string what = Quoted(Cp1252ToUtf8(TitleText(entry.header)));
    // Refused before the dialog: no file name makes such an entry one.
    if (const BlockFileRead back = CheckExportable(entry); !back.ok())
    {
        c.messages.Show(ExportRefusedMessage(what, "", BlockFileReason(back)), Buttons::Ok);
        return;
    }
    const FileDialogRequest request{kBlockFileFilter, kExportTitle,
                                    ReadSetting(c.settingsFile, "initdirs", FolderKeyOf(pane)),
                                    BlockFileName(entry.header, k)};
    const std::string path = dialog.SaveFile(request);
    if (path.empty())
        return;

    const std::string image = (pane == Pane::Source ? c.tSource : c.tDest).Text();
    const BackupPlace place{c.backupFolder, c.fs, nullptr};
    MessageBoxExportAnswers answers(c.messages, path, c.backupFolder);
    const ExportOutcome outcome = RunExport(ExportRequest(entry, path, image, place), answers);
    if (const std::string message = ExportOutcomeMessage(what, path, outcome); !message.empty())
        c.messages.Show(message, Buttons::Ok);
}

void ImportEntries(FileControls& c, EntryFileDialog& dialog)
{
    const FileDialogRequest request{
        kBlockFileFilter, kImportTitle,
        ReadSetting(c.settingsFile, "initdirs", FolderKeyOf(Pane::Destination)), ""};
    const std::vector<std::string> paths = dialog.OpenFiles(request);
    if (!paths.empty())
        ImportBlockFiles(c, paths);
}

void ImportBlockFiles(FileControls& c, const std::vector<std::string>& paths)
{
    std::vector<ReadFile> files;
    for (const std::string& path : paths)
        files.push_back({path, ReadBlockFile(path)});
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
        BlockFileRead read = ReadBlockFile(path);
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
