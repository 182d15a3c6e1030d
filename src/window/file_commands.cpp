#include "window/file_commands.h"

#include "display/codepage.h"
#include "display/listing.h"
#include "display/messages.h"
#include "edit/pane_edits.h"
#include "image/file_places.h"
#include "image/save_conversation.h"
#include "settings/setting_keys.h"
#include "settings/settings.h"
#include "window/compare_commands.h"
#include "window/pane_lists.h"

#include <algorithm>
#include <cerrno>

namespace tarnwick
{

namespace
{

PathBox& PathBoxOf(FileControls& c, Pane pane)
{
    return pane == Pane::Source ? c.tSource : c.tDest;
}

ListBox& EntriesOf(FileControls& c, Pane pane)
{
    return pane == Pane::Source ? c.slist1 : c.slist2;
}

// The settings folder may not exist on a fresh account; WriteSetting reports
// what still goes wrong.
ReplaceOutcome StoreSetting(FileControls& c, SettingKey key, std::string_view value)
{
    MakeFolderFor(c.settingsFile, c.fs);
    return WriteSetting(c.settingsFile, key.section, key.key, value, c.fs);
}

// Puts the chosen file in the pane's path box and remembers it. Folder first,
// then the path: both are written even when the first fails, and the path box
// takes the choice either way.
void StoreChoice(FileControls& c, Pane pane, const std::string& name)
{
    const PaneSettingKeys& keys = SettingKeysOf(pane);
    const ReplaceOutcome folderResult = StoreSetting(c, keys.folder, FolderOfFile(name));
    PathBox& box = PathBoxOf(c, pane);
    box.SetText(name);
    const ReplaceOutcome pathResult = StoreSetting(c, keys.path, box.Text());

    Told told;
    told.writing = Writing::Setting;
    told.path = c.settingsFile;
    ShowOutcome(c, told, WroteOrWould(folderResult) ? pathResult : folderResult);
}

// The save's questions, each a Yes/No message box; a file changed on disk
// may also be merged with, which ends the save as No does.
class MessageBoxAnswers : public SaveAnswers
{
  public:
    MessageBoxAnswers(MessageBox& messages, const PaneSlots& slots, bool overwriteAnswered,
                      std::function<std::string()> fileChanges)
        : messages_(messages), slots_(slots), overwriteAnswered_(overwriteAnswered),
          fileChanges_(std::move(fileChanges))
    {
    }
    bool Ask(const SaveQuestion& question) override
    {
        // Save in the unsaved-edits question named the file already.
        if (overwriteAnswered_ && question.kind() == SaveQuestionKind::Overwrite)
            return true;
        const Answer preset = YesMayLose(question.kind()) ? Answer::No : Answer::Yes;
        if (question.kind() == SaveQuestionKind::ChangedOnDisk)
        {
            const Answer answer =
                messages_.Show(ChangedOnDiskMergeQuestion(question, slots_, fileChanges_()),
                               Buttons::YesNoMerge, preset);
            merge = answer == Answer::Merge;
            return answer == Answer::Yes;
        }
        return messages_.Show(SaveQuestionAsked(question, slots_), Buttons::YesNo, preset) ==
               Answer::Yes;
    }

    bool merge = false; // the user chose Merge

  private:
    MessageBox& messages_;
    const PaneSlots& slots_;
    bool overwriteAnswered_;
    std::function<std::string()> fileChanges_;
};

LoadedFile& LoadedOf(FileControls& c, Pane pane)
{
    return c.loaded[static_cast<std::size_t>(pane)];
}

// The statistics of an edit: every edit rebuilds the Destination's listing,
// statistics included, exactly when it changed its entries, so a refused
// copy or a move past the end is seen as no edit without comparing slots.
class RebuildNoticed : public Label
{
  public:
    explicit RebuildNoticed(Label& label) : label_(label) {}
    void SetCaption(std::string_view text) override
    {
        rebuilt = true;
        label_.SetCaption(text);
    }
    std::string Caption() const override { return label_.Caption(); }

    bool rebuilt = false;

  private:
    Label& label_;
};

// Load's read of path into the pane, once any question is answered.
struct PaneRead
{
    ReadResult result;
    std::string message; // why nothing was read, or what could not be shown; "" for neither
};

// Load's read of path into the pane, what it has to say given back.
PaneRead ReadPane(FileControls& c, Pane pane, const std::string& path)
{
    // Shown as read here, in one read: the file is later compared with these
    // bytes, so a file saved over between two reads and then saved back is
    // not taken for what the pane shows. A file that read fails on, or that
    // gave no bytes (as a file of the system's that says it is empty but is
    // not), is read again as a stream, which says why it cannot be loaded and
    // stands for one too large to hold.
    OnDisk disk = ReadOnDisk(path, c.fs);
    PaneRead read;
    if (disk.error == 0 && disk.id.exists && !disk.bytes.empty())
    {
        ParsedImage image = ParseImage(disk.bytes);
        c.table.pane(pane) = std::move(image.slots);
        read.result.unshown = image.unshown;
    }
    else
        read.result = ReadSRAM(c.table, path, pane, c.fs);
    if (read.result.status != ReadStatus::Ok)
    {
        read.message = LoadFailedMessage(path, read.result);
        return read;
    }
    LoadedOf(c, pane) = {path, std::move(disk),
                         ZeroFilledEntry(c.table.pane(pane), read.result.unshown)};
    if (pane == Pane::Destination)
        DestinationRead(c);
    refreshlisting(c.table, pane, EntriesOf(c, pane), c.ldeststats);
    if (read.result.unshown.any())
        read.message = UnshownMessage(path, c.table.pane(pane), read.result.unshown, &WindowTitle);
    if (c.onRead)
        c.onRead(pane);
    return read;
}

void ReadInto(FileControls& c, Pane pane, const std::string& path)
{
    if (const PaneRead read = ReadPane(c, pane, path); !read.message.empty())
        c.messages.Show(read.message, Buttons::Ok);
}

} // namespace

std::string FileChangesSinceRead(FileControls& c, Pane pane)
{
    const LoadedFile& loaded = LoadedOf(c, pane);
    const OnDisk now = ReadOnDisk(loaded.path, c.fs);
    if (loaded.disk.error != 0 || !loaded.disk.id.exists || now.error != 0 || !now.id.exists ||
        !HasMagic(now.bytes))
        return "";
    const PaneSlots before = ParseImage(loaded.disk.bytes).slots;
    const PaneSlots after = ParseImage(now.bytes).slots;
    return ChangesText(ChangesBetween(before, after), before, after, &WindowTitle);
}

bool FileExists(const std::string& path, FileSystem& fs)
{
    return IsRegularFile(path, fs);
}

std::string SettingsFilePath(FileSystem& fs)
{
    return SharedSettingsFile(fs);
}

std::string ChosenFolder(const FileControls& c, Pane pane)
{
    const SettingKey folder = SettingKeysOf(pane).folder;
    return ReadSetting(c.settingsFile, folder.section, folder.key, c.fs);
}

void Browse(FileControls& c, Pane pane)
{
    const FileDialogRequest request{kDialogFilter, kDialogTitle, ChosenFolder(c, pane), ""};
    const std::string name = c.dialog.Show(request);
    if (name.empty())
        return;
    if (pane == Pane::Source && !FileExists(name, c.fs))
        return;
    StoreChoice(c, pane, name);
}

void Load(FileControls& c, Pane pane)
{
    const std::string path = PathBoxOf(c, pane).Text();
    if (!FileExists(path, c.fs))
    {
        Browse(c, pane);
        return;
    }
    if (pane == Pane::Destination && !MayDiscardEdits(c))
        return;
    // A save of the question may have chosen another file for the box.
    if (PathBoxOf(c, pane).Text() != path)
        StoreChoice(c, pane, path);
    ReadInto(c, pane, path);
}

void OpenFile(FileControls& c, Pane pane, const std::string& path)
{
    // Unlike Load, a named file that is not there is reported: no dialog
    // stands in for it, and the pane's remembered file stays as it was.
    if (!FileExists(path, c.fs))
    {
        const ReadResult absent{ReadStatus::CannotOpen, NotRegularReason(path, c.fs), {}};
        c.messages.Show(LoadFailedMessage(path, absent), Buttons::Ok);
        return;
    }
    // Asked before the path box takes the new name, so that Save writes the
    // edits where they belong.
    if (pane == Pane::Destination && !MayDiscardEdits(c))
        return;
    StoreChoice(c, pane, path);
    ReadInto(c, pane, path);
}

void OpenFiles(FileControls& c, Pane pane, const std::vector<std::string>& files,
               const std::vector<std::string>& notLocal)
{
    if (!files.empty())
        OpenFile(c, pane, files.front());
    if (files.size() > 1)
        c.messages.Show(OneImageMessage(files.front(), {files.begin() + 1, files.end()}),
                        Buttons::Ok);
    if (!notLocal.empty())
        c.messages.Show(NotLocalMessage(notLocal), Buttons::Ok);
}

namespace
{

// Save to path; overwriteAnswered when the user already said to save there.
bool SaveTo(FileControls& c, const std::string& path, bool overwriteAnswered)
{
    if (path.empty())
        return false;

    const PaneSlots& dest = c.table.pane(Pane::Destination);
    SaveRequest request(dest, path, BackupPlace{c.backupFolder, c.fs, nullptr});
    const LoadedFile& loaded = LoadedOf(c, Pane::Destination);
    if (loaded.path == path)
        request.loaded = &loaded.disk;
    else
        request.otherFile = true; // "..." or the settings named another file

    for (const LoadedFile& file : c.loaded)
    {
        if (file.zeroFilled)
            request.zeroFilled.push_back(*file.zeroFilled);
    }
    MessageBoxAnswers answers(c.messages, dest, overwriteAnswered,
                              [&c] { return FileChangesSinceRead(c, Pane::Destination); });
    ReplaceOutcome outcome = RunSave(request, answers);
    if (auto* saved = std::get_if<end::Written>(&outcome))
    {
        // The next save compares the file with what this one wrote.
        LoadedFile& written = LoadedOf(c, Pane::Destination);
        written.path = path;
        written.disk = std::move(saved->written);
        written.zeroFilled.reset();
        DestinationWritten(c, dest);
        if (c.onRead)
            c.onRead(Pane::Destination);
        return true;
    }
    if (answers.merge)
    {
        MergeDestinationWithFile(c);
        return false;
    }
    Told told;
    told.path = path;
    ShowOutcome(c, told, outcome);
    return false;
}

} // namespace

bool ShowOutcome(FileControls& c, const Told& told, const ReplaceOutcome& outcome)
{
    if (const std::string message = OutcomeMessage(told, outcome); !message.empty())
        c.messages.Show(message, Buttons::Ok);
    return WroteOrWould(outcome);
}

bool Save(FileControls& c)
{
    if (c.tDest.Text().empty())
        Browse(c, Pane::Destination);
    return SaveTo(c, c.tDest.Text(), false);
}

bool MayDiscardEdits(FileControls& c)
{
    if (!c.unsaved.Any())
        return true;
    // The file the edits came from, not one chosen with "..." since: the
    // user may be about to load that one.
    const std::string from = LoadedOf(c, Pane::Destination).path;
    switch (c.messages.Show(UnsavedEditsQuestion(from), Buttons::SaveDiscardCancel, Answer::Cancel))
    {
    case Answer::Save:
        // Edits that came from no file are saved where the user chooses.
        return from.empty() ? Save(c) : SaveTo(c, from, true);
    case Answer::Discard:
        return true;
    default:
        return false;
    }
}

namespace
{

void SetRepeats(FileControls& c, std::vector<Repeat> repeats)
{
    if (repeats.empty() && c.repeats.empty())
        return;
    c.repeats = std::move(repeats);
    if (c.onRepeats)
        c.onRepeats();
}

// The unsaved mark and the repeats after a step; was, the entries before it.
void Recorded(FileControls& c, int was)
{
    const PaneSlots& now = c.table.pane(Pane::Destination);
    std::vector<int> appended;
    for (int k = was; k < CountSlots(now); ++k)
        appended.push_back(k);
    c.unsaved.Set(c.history.Unsaved(now));
    SetRepeats(c, FindRepeats(now, appended));
}

} // namespace

void EditDestination(FileControls& c, ListBox& List3, const DestinationEdit& edit,
                     std::string_view command, bool namesEntries)
{
    const PaneSlots& pane = c.table.pane(Pane::Destination);
    c.history.Watch(pane);
    std::vector<int> lines = c.slist2.SelectedIndices();
    if (!namesEntries)
        lines.clear();
    const int was = CountSlots(pane);
    // The one line's header, kept while the line still holds what the edit
    // may take away.
    const bool one = lines.size() == 1 && lines.front() >= 0 && lines.front() < kSlotsPerPane;
    const BlockHeader selected =
        one ? pane[static_cast<std::size_t>(lines.front())].header : BlockHeader{};
    RebuildNoticed stats(c.ldeststats);
    EditControls controls{c.slist1, c.slist2, List3, stats, c.messages};
    edit(c.table, controls);
    if (!stats.rebuilt)
        return;
    std::string label;
    if (const int now = CountSlots(pane); now > was && namesEntries)
    {
        // A copy: named by the entries it appended.
        lines.clear();
        for (int k = was; k < now; ++k)
            lines.push_back(k);
        label = StepLabel(command, pane, lines);
    }
    else
        label = StepLabel(command, one ? &selected : nullptr, lines.size());
    c.history.RecordWatched(pane, std::move(label));
    Recorded(c, was);
}

void RecordEdit(FileControls& c, PaneSlots before, std::string label)
{
    const int was = CountSlots(before);
    c.history.Record(std::move(before), c.table.pane(Pane::Destination), std::move(label));
    Recorded(c, was);
}

void DestinationRead(FileControls& c)
{
    c.history.Start(c.table.pane(Pane::Destination));
    c.unsaved.Set(false);
    SetRepeats(c, {});
}

void DestinationWritten(FileControls& c, const PaneSlots& file)
{
    c.history.FileHolds(file);
    c.unsaved.Set(c.history.Unsaved(c.table.pane(Pane::Destination)));
}

namespace
{

bool Step(FileControls& c, ListBox& List3, bool (EditHistory::*step)(PaneSlots&))
{
    PaneSlots& pane = c.table.pane(Pane::Destination);
    if (!(c.history.*step)(pane))
        return false;
    refreshlisting(c.table, Pane::Destination, c.slist2, c.ldeststats);
    List3.Clear();
    c.unsaved.Set(c.history.Unsaved(pane));
    SetRepeats(c, {});
    return true;
}

} // namespace

bool UndoEdit(FileControls& c, ListBox& List3)
{
    return Step(c, List3, &EditHistory::Undo);
}

bool RedoEdit(FileControls& c, ListBox& List3)
{
    return Step(c, List3, &EditHistory::Redo);
}

bool ReplaceRepeats(FileControls& c, ListBox& List3)
{
    PaneSlots& pane = c.table.pane(Pane::Destination);
    const PaneSlots before = pane;
    std::vector<Repeat> repeats = c.repeats;
    // The last first, so that each line taken out leaves the others' lines.
    std::sort(repeats.begin(), repeats.end(),
              [](const Repeat& a, const Repeat& b) { return a.line > b.line; });
    std::vector<int> held;
    for (const Repeat& r : repeats)
    {
        if (ReplaceHeld(pane, r) && std::find(held.begin(), held.end(), r.held) == held.end())
            held.push_back(r.held);
    }
    if (held.empty())
    {
        SetRepeats(c, {});
        return false;
    }
    std::sort(held.begin(), held.end());
    refreshlisting(c.table, Pane::Destination, c.slist2, c.ldeststats);
    List3.Clear();
    RecordEdit(c, before, StepLabel("Replace", pane, held));
    SelectLines(c.slist2, held, held.front());
    return true;
}

OutsideChangeResult ReloadChanged(FileControls& c, Pane pane, ListBox& details)
{
    const std::string path = LoadedOf(c, pane).path;
    if (path.empty())
        return {};
    const OnDisk now = ReadOnDisk(path, c.fs);
    const OnDisk& read = LoadedOf(c, pane).disk;
    const std::string name = FileNameOf(path);
    if (now.error != 0)
        return {OutsideChange::Unreadable,
                OutsideChangeNotice(OutsideChange::Unreadable, name, ErrorReason(now.error))};
    if (!now.id.exists)
        return {OutsideChange::Gone, OutsideChangeNotice(OutsideChange::Gone, name)};
    // The same bytes are the same image, whatever the file's time or inode.
    if (read.error == 0 && read.id.exists && now.bytes == read.bytes)
        return {};
    if (pane == Pane::Destination && c.unsaved.Any())
        return {OutsideChange::KeptEdits, OutsideChangeNotice(OutsideChange::KeptEdits, name)};

    ListBox& list = EntriesOf(c, pane);
    const PaneSlots before = c.table.pane(pane);
    const std::vector<int> lines = list.SelectedIndices();
    const int current = list.ListIndex();
    const PaneRead again = ReadPane(c, pane, path);
    if (again.result.status != ReadStatus::Ok)
        return {OutsideChange::Unreadable, OutsideChangeNotice(OutsideChange::Unreadable, name,
                                                               ErrorReason(again.result.error))};

    const std::vector<int> found = FindEntries(before, lines, c.table.pane(pane));
    std::vector<int> kept;
    int currentNow = -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        if (found[i] < 0)
            continue;
        kept.push_back(found[i]);
        if (lines[i] == current)
            currentNow = found[i];
    }
    // The details described an entry that is gone.
    if (kept.empty())
        details.Clear();
    SelectLines(list, kept, currentNow);
    std::string notice = OutsideChangeNotice(OutsideChange::Reloaded, name);
    if (!again.message.empty())
        notice += " " + again.message;
    return {OutsideChange::Reloaded, notice};
}

} // namespace tarnwick
