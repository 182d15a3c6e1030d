// The replace: a new file written beside the target, flushed, and put in its
// place in one step, and the sweep of temporary files a crash left behind.
#include "io/replace.h"

#include "io/file_status.h"
#include "io/file_system_parts.h"
#include "io/temp_names.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

namespace tarnwick
{

OnDisk ReadOnDisk(const std::string& path, FileSystem& fs)
{
    ReplaceTarget target;
    if (int error = fs.Inspect(path, target))
    {
        OnDisk disk;
        disk.error = error;
        return disk;
    }
    return ReadOnDisk(target, fs);
}

OnDisk ReadOnDisk(const ReplaceTarget& target, FileSystem& fs, const OnDisk* agreed)
{
    OnDisk disk;
    if (!target.exists)
        return disk;
    const auto sameAsAgreed = [agreed](const FileBytes& file)
    { return file.error == agreed->error && file.id == agreed->id && file.bytes == agreed->bytes; };
    FileBytes file =
        ReadSettled([&] { return fs.ReadFile(target.path, kMaxFileBytes, true); },
                    agreed != nullptr ? sameAsAgreed : std::function<bool(const FileBytes&)>());
    if (!file.opened && file.error == ENOENT)
        return disk; // gone since it was looked at: there is no file now
    disk.error = file.error;
    disk.id = file.id;
    if (disk.error == 0)
        disk.bytes = std::move(file.bytes);
    return disk;
}

bool SameOnDisk(const OnDisk& read, const OnDisk& now)
{
    return read.error == now.error && read.id == now.id && read.bytes == now.bytes;
}

namespace
{

// Whether a folder may hold temporary files of ours that a writer killed on
// the way left, so that a save need not read a folder of thousands of files
// to find out: the folder's note says "swept" once a sweep found none there,
// and every writer makes it say "writing <tag>" before it gives a file a
// name of ours there. A writer killed on the way leaves its own "writing"
// note, or none where its note was lost, and the next sweep reads the
// folder. A live writer that finds its own note still there knows that no
// one else has made a name since, and looks for just the names it made.
constexpr std::string_view kSwept = "swept";
// Past this many names the writer stops counting and the sweep reads the
// folder, for a writer that makes names and never sweeps.
constexpr std::size_t kNamesCounted = 64;

struct Writing
{
    std::string dir;
    std::string note;               // this writer's "writing <tag>"
    bool fromSwept = false;         // the folder said "swept" before the first name
    std::vector<std::string> names; // every name made there since
};
// This thread's writers, in a list that outlives every thread: a
// thread_local with a destructor is destroyed after its storage is freed by
// MinGW's threads, and a list a thread leaves behind is never looked at again.
std::vector<Writing>& ThreadWriting()
{
    static std::mutex mutex;
    static auto* lists = new std::vector<std::unique_ptr<std::vector<Writing>>>;
    thread_local std::vector<Writing>* mine = nullptr;
    if (mine == nullptr)
    {
        const std::lock_guard<std::mutex> hold(mutex);
        lists->push_back(std::make_unique<std::vector<Writing>>());
        mine = lists->back().get();
    }
    return *mine;
}
thread_local detail::TempTags tNoteTags;

std::vector<Writing>::iterator WritingIn(const std::string& dir)
{
    std::vector<Writing>& writers = ThreadWriting();
    return std::find_if(writers.begin(), writers.end(),
                        [&](const Writing& w) { return w.dir == dir; });
}

// Before a writer gives a file a name of ours in dir; 0 or errno when the
// folder says "swept" and that cannot be taken back.
int BeginNames(FileSystem& fs, const std::string& dir)
{
    std::vector<Writing>& writers = ThreadWriting();
    std::string note;
    const int read = fs.ReadFolderNote(dir, note);
    auto writing = WritingIn(dir);
    if (writing != writers.end())
    {
        if (read == 0 && note == writing->note)
            return 0;
        writers.erase(writing); // another writer has been here since
    }
    if (read == ENOTSUP)
        return 0; // no notes here: every sweep reads the folder
    Writing begun{dir, "writing " + tNoteTags.Next(), read == 0 && note == kSwept, {}};
    if (int error = fs.WriteFolderNote(dir, begun.note))
        return begun.fromSwept ? error : 0;
    writers.push_back(std::move(begun));
    return 0;
}

void NameMade(const std::string& dir, const std::string& path)
{
    const auto writing = WritingIn(dir);
    if (writing == ThreadWriting().end())
        return;
    if (writing->names.size() < kNamesCounted)
        writing->names.push_back(path);
    else
        writing->fromSwept = false;
}

enum class Placing
{
    Replace, // over whatever file the path leads to
    New,     // only where no file is named so
};

struct WriteJob
{
    Placing placing = Placing::Replace;
    std::uint32_t newMode = 0666; // a file made where there was none; the umask applies
    const OnDisk* expected = nullptr;
    ReplaceHook* hook = nullptr;
    const ReplaceTarget* target = nullptr; // as found under the lock
    FileIdentity* placed = nullptr;        // receives the new file's identity
};

// The same file, unchanged since id was taken: an in-place write changes its
// size or time, a rename over it its inode.
bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.exists && a == b;
}

bool Names(FileSystem& fs, const std::string& path, const FileIdentity& id)
{
    FileIdentity now;
    return fs.Identify(path, now) == 0 && SameFile(now, id);
}

// Names in dir that nameOf makes of fresh tags, tried by place until one is
// free; name receives it. 0 or errno.
template <class NameOf, class Place>
int UnderFreshName(const std::string& dir, std::string& name, NameOf nameOf, Place place)
{
    thread_local detail::TempTags tags;
    for (int attempt = 0; attempt < detail::kTempNameTries; ++attempt)
    {
        name = detail::InFolder(dir, nameOf(tags.Next()));
        const int error = place(name);
        if (error == 0)
            NameMade(dir, name);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

// Gives the file at from a swap name beside target, by link or by rename
// as place does; 0 or errno.
template <class Place> int ToSwapName(const ReplaceTarget& target, std::string& name, Place place)
{
    const std::string_view stem = detail::BaseName(target.path);
    return UnderFreshName(
        target.dir, name, [&](const std::string& tag) { return SwapFileName(stem, tag); }, place);
}

// A second name for the file being replaced, beside it.
int LinkAside(FileSystem& fs, const ReplaceTarget& target, std::string& aside)
{
    return ToSwapName(target, aside,
                      [&](const std::string& name) { return fs.HardLink(target.path, name); });
}

// Whether the file at path is still what the writer read: the same file,
// and the same bytes, since a write in place may leave the file's size and
// time as they were, or change the time when it starts, not when it ends.
bool Holds(const FileBytes& now, const OnDisk& expected)
{
    return expected.id.exists && now.ok() && SameFile(now.id, expected.id) &&
           now.bytes == expected.bytes;
}

bool Holds(FileSystem& fs, const std::string& path, const OnDisk& expected)
{
    return expected.id.exists && Holds(fs.ReadFile(path, kMaxFileBytes, true), expected);
}

// The file taken out, under its name aside, seen to be the file read: it
// goes once placed allows, but not before another program that had it open
// has let go of it, and only when no write of that program's landed in it
// meanwhile. One that did is a save written after the replace, and stays
// for SweepStaleTemps to keep as a backup; so does one that program still
// holds open after the wait, since it may yet write into it.
void RemoveTakenOut(FileSystem& fs, const std::string& aside, const OnDisk& expected,
                    ReplaceHook* hook)
{
    fs.WaitUntilClosed(aside);
    const bool open = hook != nullptr && fs.OpenElsewhere(aside);
    if (hook != nullptr)
        hook->takenOutOpen = open;
    const bool placed = hook == nullptr || hook->Placed();
    if (placed && !open && Holds(fs, aside, expected))
        fs.Remove(aside);
}

// The old file, under the name aside, seen after the new file went in: as
// read, it goes once placed allows; written in place meanwhile, that save
// goes back (while the path still holds the new file, which goes with the
// rename) and the replace is refused as changed.
FileResult AfterPlacing(FileSystem& fs, const std::string& aside, const ReplaceTarget& target,
                        const OnDisk& expected, const FileIdentity& ours, ReplaceHook* hook)
{
    if (Holds(fs, aside, expected))
    {
        RemoveTakenOut(fs, aside, expected, hook);
        return {};
    }
    if (Names(fs, target.path, ours))
        fs.Rename(aside, target.path);
    return {FileStep::Changed, 0};
}

// Where the file system cannot swap two names but gives files second names:
// the old file is given one first, seen to be the file read, and the new
// file renamed over the path in one step, so that the path always names a
// file. The old file is looked at afterwards.
FileResult PlaceOverLinked(FileSystem& fs, std::string& temp, const std::string& aside,
                           const ReplaceTarget& target, const OnDisk& expected,
                           const FileIdentity& ours, ReplaceHook* hook)
{
    if (!Names(fs, aside, expected.id) || !Names(fs, target.path, expected.id))
    {
        fs.Remove(aside);
        return {FileStep::Changed, 0};
    }
    if (int error = fs.Rename(temp, target.path))
    {
        fs.Remove(aside);
        return {FileStep::Rename, error};
    }
    temp.clear();
    return AfterPlacing(fs, aside, target, expected, ours, hook);
}

// Where there are neither swaps nor second names and the old file cannot be
// held: what is at the path is moved aside to a name of our own and the new
// file put in by a rename that never replaces a file. In the moment between
// the two renames no file is at the path: a save another program makes then
// stays, and one written into the old file in place is found in the look
// afterwards.
FileResult PlaceAfterMovingAside(FileSystem& fs, std::string& temp, const ReplaceTarget& target,
                                 const OnDisk& expected, const FileIdentity& ours,
                                 ReplaceHook* hook)
{
    std::string moved;
    if (int error =
            ToSwapName(target, moved,
                       [&](const std::string& name) { return fs.RenameNew(target.path, name); }))
        return {FileStep::Rename, error};
    // The new file goes in at once, so that the path is empty for as short
    // a moment as can be; what was moved aside is looked at afterwards
    // (another program's save renamed over the image since the last look
    // goes back then, as one written into the old file does).
    if (int error = fs.RenameNew(temp, target.path))
    {
        // EEXIST: a save that came while no file was there; it stays. The
        // old file goes back otherwise.
        if (error != EEXIST)
            fs.RenameNew(moved, target.path);
        // Written in place since it was moved aside, the old file is a save
        // too, and stays under its swap name for the sweep to keep.
        else if (Holds(fs, moved, expected))
            fs.Remove(moved);
        return error == EEXIST ? FileResult{FileStep::Changed, 0}
                               : FileResult{FileStep::Rename, error};
    }
    temp.clear();
    return AfterPlacing(fs, moved, target, expected, ours, hook);
}

// Where there are neither swaps nor second names but the old file can be
// held open (FAT and exFAT on Linux): it is, and seen to be the file read,
// and the new file renamed over the path in one step, so that the path is
// never empty. The old file is then looked at through the writer's own
// handle, once no other program has it open: a save written into it in
// place since the last look goes back, as a new file renamed over the path.
FileResult PlaceOverHeld(FileSystem& fs, std::string& temp, const ReplaceTarget& target,
                         const OnDisk& expected, const FileIdentity& ours, ReplaceHook* hook,
                         HeldFile& old)
{
    if (!Holds(old.Read(kMaxFileBytes), expected))
        return {FileStep::Changed, 0};
    if (int error = fs.Rename(temp, target.path))
        return {FileStep::Rename, error};
    temp.clear();
    // Read once no other program has it open, so that a write in place
    // half done is not taken for a save.
    old.WaitUntilClosed();
    const FileBytes now = old.Read(kMaxFileBytes);
    if (Holds(now, expected))
    {
        if (hook != nullptr)
            hook->Placed();
        return {};
    }
    // Written in place since the last look: that save goes back, under a
    // swap name until it is in place, so that a crash leaves it for
    // SweepStaleTemps to keep.
    std::string back;
    const auto keep = [&](const std::string& name)
    {
        const FileResult made = CreateNewFile(name, now.bytes, target.mode & 0777, fs);
        return made.ok() ? 0 : made.error;
    };
    if (now.ok() && Names(fs, target.path, ours) && ToSwapName(target, back, keep) == 0 &&
        Names(fs, target.path, ours))
        fs.Rename(back, target.path);
    return {FileStep::Changed, 0};
}

// Where the file system cannot swap two names. Where it has links, the old
// file keeps a second name while the new one is renamed over it, so what the
// rename replaced can be looked at. Without links, POSIX holds the old file
// open (or moves it aside) for the same look; Windows on FAT and exFAT, whose
// files open in another program cannot be renamed aside, renames the new file
// over the old one with the last look as the only guard.
FileResult PlaceByRename(FileSystem& fs, std::string& temp, const ReplaceTarget& target,
                         const OnDisk& expected, const FileIdentity& ours, ReplaceHook* hook)
{
    std::string aside;
    const int linked = LinkAside(fs, target, aside);
    if (linked == 0)
        return PlaceOverLinked(fs, temp, aside, target, expected, ours, hook);
    if (linked != ENOSYS)
        return {FileStep::Rename, linked};
    if (detail::kRenameAsideWithoutLinks)
    {
        std::unique_ptr<HeldFile> old;
        if (fs.Hold(target.path, old) == 0)
            return PlaceOverHeld(fs, temp, target, expected, ours, hook, *old);
        return PlaceAfterMovingAside(fs, temp, target, expected, ours, hook);
    }
    if (int error = fs.Rename(temp, target.path))
        return {FileStep::Rename, error};
    temp.clear();
    if (hook != nullptr)
        hook->Placed();
    return {};
}

// Puts the new file temp where the writer read expected. A swap rather than a
// rename, so that what it replaces is looked at once more: a writer that takes
// no lock and saved between the last look and the swap gets its file back.
// Nothing is swapped back or removed without a look at which file it is:
// what is not the writer's own stays under its name, and a file taken out
// that cannot be put back stays under the temporary name for the sweep to
// keep as a backup.
FileResult PlaceChecked(FileSystem& fs, std::string& temp, const ReplaceTarget& target,
                        const OnDisk& expected, const FileIdentity& ours, ReplaceHook* hook)
{
    if (!expected.id.exists)
    {
        // There was no file: one that has come since is not ours to replace.
        const int error = fs.RenameNew(temp, target.path);
        if (error == EEXIST)
            return {FileStep::Changed, 0};
        return {error != 0 ? FileStep::Rename : FileStep::None, error};
    }
    const int swapped = fs.Exchange(temp, target.path);
    if (swapped == ENOSYS || swapped == EOPNOTSUPP)
    {
        return PlaceByRename(fs, temp, target, expected, ours, hook);
    }
    if (swapped != 0)
        return {FileStep::Rename, swapped};
    // temp now names the file that was replaced.
    if (Holds(fs, temp, expected))
    {
        RemoveTakenOut(fs, temp, expected, hook);
        temp.clear();
        return {};
    }
    // Something else was taken out: it goes back only while the name still
    // holds the new file. Then temp holds the new file again, for the caller
    // to remove; otherwise it holds what was taken out.
    if (!Names(fs, target.path, ours) || fs.Exchange(temp, target.path) != 0)
        temp.clear();
    return {FileStep::Changed, 0};
}

FileResult WriteFileAt(const std::string& path, std::span<const std::uint8_t> bytes, FileSystem& fs,
                       const WriteJob& job)
{
    ReplaceTarget target;
    if (job.placing == Placing::New)
    {
        // Never followed: a link under a new file's name is someone else's.
        target = {path, detail::ParentDir(path), false, 0, 0, 0, WriteAccess::Allowed};
    }
    else
    {
        if (job.target != nullptr)
            target = *job.target;
        else if (int error = fs.Inspect(path, target))
            return {FileStep::Inspect, error};
        if (target.exists && target.access != WriteAccess::Allowed)
            return {FileStep::Access, EACCES, target.access};
        if (job.expected != nullptr && job.expected->error != 0)
            return {FileStep::Inspect, job.expected->error};
    }

    const std::string_view stem = detail::BaseName(target.path);
    // Never more open than the file it replaces, even before it has its mode.
    const std::uint32_t firstMode = target.exists ? (target.mode & 0600) : job.newMode;
    std::string temp; // empty while the new file has no name
    std::unique_ptr<WritableFile> file;
    if (int error = BeginNames(fs, target.dir))
        return {FileStep::Create, error};
    if (int error = fs.CreateTemp(target.dir, stem, firstMode, temp, file))
        return {FileStep::Create, error};
    if (!temp.empty())
        NameMade(target.dir, temp);

    bool hookDone = false;
    FileIdentity ours; // the new file, once it has a name
    const auto fail = [&](FileStep step, int error)
    {
        if (hookDone)
            job.hook->Undo();
        file.reset();
        // Only the writer's own new file is removed.
        if (!temp.empty() && (!ours.exists || Names(fs, temp, ours)))
            fs.Remove(temp);
        return FileResult{step, error};
    };
    // The owner first: a change of owner clears the set-id bits.
    if (target.exists)
    {
        if (int error = file->SetOwner(target.owner, target.group))
            return fail(FileStep::Owner, error);
    }
    if (int error = file->Write(bytes))
        return fail(FileStep::Write, error);
    // The mode after the last write, since a write by a user clears them too.
    if (target.exists)
    {
        if (int error = file->SetMode(target.mode))
            return fail(FileStep::Owner, error);
    }
    if (int error = file->Flush())
        return fail(FileStep::Flush, error);
    if (temp.empty())
    {
        if (int error = file->Link(target.dir, stem, temp))
            return fail(FileStep::Link, error);
        NameMade(target.dir, temp);
    }
    if (int error = file->Close())
        return fail(FileStep::Close, error);
    if (job.expected != nullptr && job.expected->id.exists)
    {
        // Whole now: under a swap name, which the file it replaces takes.
        std::string swap;
        const int error = ToSwapName(
            target, swap, [&](const std::string& name) { return fs.RenameNew(temp, name); });
        if (error != 0)
            return fail(FileStep::Rename, error);
        temp = swap;
    }
    // Which file is the writer's own, so that nothing else is moved as it.
    if (int error = fs.Identify(temp, ours); error != 0 || !ours.exists)
        return fail(FileStep::Link, error != 0 ? error : ENOENT);
    if (job.hook != nullptr)
    {
        const FileResult before = job.hook->BeforeRename();
        if (!before.ok())
            return fail(before.failed, before.error);
        hookDone = true;
    }
    // The last look, as close to the rename as it can be: a writer that takes
    // no lock may have replaced the file since it was read.
    // By its bytes, which an unfinished write in place changes before its
    // size or time tell.
    if (job.expected != nullptr)
    {
        bool same = false;
        if (job.expected->id.exists)
            same = Holds(fs, target.path, *job.expected);
        else
        {
            FileIdentity now;
            fs.Identify(target.path, now);
            same = !now.exists;
        }
        if (!same)
            return fail(FileStep::Changed, 0);
    }
    if (job.placing == Placing::New)
    {
        if (int error = fs.RenameNew(temp, target.path))
            return fail(FileStep::Rename, error);
    }
    else if (job.expected != nullptr)
    {
        const FileResult placed = PlaceChecked(fs, temp, target, *job.expected, ours, job.hook);
        if (!placed.ok())
            return fail(placed.failed, placed.error);
    }
    else if (int error = fs.Rename(temp, target.path))
        return fail(FileStep::Rename, error);
    fs.SyncDir(target.dir);
    if (job.placed != nullptr)
        *job.placed = ours;
    return {};
}

} // namespace

FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, FileSystem& fs)
{
    return WriteFileAt(path, bytes, fs, {});
}

FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                       const OnDisk& expected, FileSystem& fs, ReplaceHook* hook,
                       const ReplaceTarget* target, FileIdentity* placed)
{
    return WriteFileAt(path, bytes, fs, {Placing::Replace, 0666, &expected, hook, target, placed});
}

FileResult CreateNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::uint32_t mode, FileSystem& fs)
{
    return WriteFileAt(path, bytes, fs, {Placing::New, mode, nullptr, nullptr, nullptr, nullptr});
}

int LinkUnderTempName(FileSystem& fs, const std::string& from, const std::string& dir,
                      std::string_view stem, std::string& name)
{
    if (int error = BeginNames(fs, dir))
        return error;
    return UnderFreshName(
        dir, name, [&](const std::string& tag) { return TempFileName(stem, tag); },
        [&](const std::string& to) { return fs.HardLink(from, to); });
}

namespace
{

// Whether the folder can be taken to hold no file of ours left under a
// temporary name without reading it: it says "swept" and no name was made
// there since, or this writer's note is still there and every name it made
// is gone again. note receives what the folder says.
bool NothingLeft(FileSystem& fs, const std::string& dir, std::string& note, int& read)
{
    read = fs.ReadFolderNote(dir, note);
    std::vector<Writing>& writers = ThreadWriting();
    const auto writing = WritingIn(dir);
    if (writing == writers.end())
        return read == 0 && note == kSwept;
    const bool ours = read == 0 && note == writing->note && writing->fromSwept;
    const std::vector<std::string> names = std::move(writing->names);
    writers.erase(writing);
    if (!ours)
        return false;
    return std::all_of(names.begin(), names.end(),
                       [&](const std::string& path)
                       {
                           const FileStatus status = fs.Status(path, Links::Keep);
                           return status.kind == FileKind::Missing && status.error == ENOENT;
                       });
}

} // namespace

void SweepStaleTemps(FileSystem& fs, const ReplaceTarget& target, StaleTempKeeper* keeper)
{
    std::string note;
    int read = 0;
    if (NothingLeft(fs, target.dir, note, read))
    {
        if (note != kSwept)
            fs.WriteFolderNote(target.dir, std::string(kSwept));
        return;
    }
    std::vector<std::string> names;
    if (fs.ListFolder(target.dir, names) != 0)
        return;
    const std::string_view stem = detail::BaseName(target.path);
    OnDisk now;
    bool looked = false;
    // Whether any file of ours under a temporary name is still there, of
    // this target's or another's, once the sweep is done.
    bool left = false;
    // In a folder where others may move files, a file of ours under a
    // temporary name may have been put there by someone else.
    const bool onlyOurs = KeepsFilesToOwners(target.dir);
    // Whether the file of ours under the temporary name is gone once looked at.
    const auto sweep = [&](const std::string& name)
    {
        if (!IsTempFileOf(name, stem))
            return false;
        const std::string path = detail::InFolder(target.dir, name);
        // Only the user's own plain files, which another user could not
        // have planted for the user to keep as a backup.
        const FileStatus status = fs.Status(path, Links::Keep);
        if (!onlyOurs || status.kind != FileKind::Regular || !status.mine)
            return false;
        // Only ever a new file of ours, or one a live writer still holds.
        if (!IsSwapFileName(name))
            return fs.RemoveIfUnused(path) == 0;
        if (fs.InUse(path))
            return false;
        if (!looked)
        {
            ReplaceTarget there = target;
            there.exists = true;
            now = ReadOnDisk(there, fs);
            looked = true;
        }
        const OnDisk stale = ReadOnDisk(path, fs);
        if (stale.error != 0 || !stale.id.exists)
            return false;
        // A copy of what is there now is nothing to lose; anything else may
        // be a save that a writer killed on the way took out, or one that
        // another program wrote into the file after a replace took it out,
        // kept first.
        const bool copy = now.error == 0 && now.id.exists && now.bytes == stale.bytes;
        const bool kept = copy || (keeper != nullptr && keeper->Keep(stale));
        // A program that still has it open may write into it again: it stays
        // for the next look.
        return kept && !fs.OpenElsewhere(path) && Names(fs, path, stale.id) &&
               fs.RemoveIfUnused(path) == 0;
    };
    for (const std::string& name : names)
    {
        if (TempFileStem(name) && !sweep(name))
            left = true;
    }
    // Unchanged since it was read: no writer has made a name here meanwhile.
    std::string after;
    if (!left && read != ENOTSUP && fs.ReadFolderNote(target.dir, after) == read &&
        (read != 0 || after == note))
        fs.WriteFolderNote(target.dir, std::string(kSwept));
}

} // namespace tarnwick
