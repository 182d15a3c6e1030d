// The replace: a new file written beside the target, flushed, and put in its
// place in one step, and the sweep of temporary files a crash left behind.
#include "io/replace.h"

#include "io/file_system_parts.h"
#include "io/temp_names.h"

#include <cerrno>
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

OnDisk ReadOnDisk(const ReplaceTarget& target, FileSystem& fs)
{
    OnDisk disk;
    if (!target.exists)
        return disk;
    FileBytes file = fs.ReadFile(target.path, kMaxFileBytes, true);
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

// Where the file system cannot swap two names: the old file is given a
// second name first, so that it is looked at afterwards. Then what is at the
// path is moved aside to a name of our own, seen to be the file read, and
// the new file put in by a rename that never replaces a file: a save that
// another program renamed over the image in any moment in between stays, and
// the write is refused as changed. In the moment between the two renames no
// file is at the path. A save written into the old file in place meanwhile
// is put back. Where the file system has no second names (and Windows) the
// new file is renamed over the old one with no look afterwards.
FileResult PlaceByRename(FileSystem& fs, std::string& temp, const ReplaceTarget& target,
                         const OnDisk& expected, const FileIdentity& ours, ReplaceHook* hook)
{
    std::string aside;
    const int linked = LinkAside(fs, target, aside);
    if (linked == ENOSYS)
    {
        const int error = fs.Rename(temp, target.path);
        if (error == 0)
        {
            temp.clear();
            if (hook != nullptr)
                hook->Placed();
        }
        return {error != 0 ? FileStep::Rename : FileStep::None, error};
    }
    if (linked != 0)
        return {FileStep::Rename, linked};
    // Until the old file is moved aside, aside is only a second name of it.
    if (!Names(fs, aside, expected.id) || !Names(fs, target.path, expected.id))
    {
        fs.Remove(aside);
        return {FileStep::Changed, 0};
    }
    std::string moved;
    if (int error =
            ToSwapName(target, moved,
                       [&](const std::string& name) { return fs.RenameNew(target.path, name); }))
    {
        fs.Remove(aside);
        return {FileStep::Rename, error};
    }
    if (!Names(fs, moved, expected.id))
    {
        // Another program's save, renamed over the image since the last
        // look: it goes back, over no file; should one have come meanwhile,
        // it stays under its swap name, kept as a backup by the sweep.
        fs.RenameNew(moved, target.path);
        fs.Remove(aside);
        return {FileStep::Changed, 0};
    }
    if (int error = fs.RenameNew(temp, target.path))
    {
        // EEXIST: a save that came while no file was there; it stays. The
        // old file goes back otherwise.
        if (error != EEXIST)
            fs.RenameNew(moved, target.path);
        // Written in place since it was moved aside, the old file is a save
        // too, and stays under its swap name for the sweep to keep.
        else if (Names(fs, moved, expected.id))
            fs.Remove(moved);
        fs.Remove(aside);
        return error == EEXIST ? FileResult{FileStep::Changed, 0}
                               : FileResult{FileStep::Rename, error};
    }
    temp.clear();
    const bool untouched = Names(fs, aside, expected.id);
    fs.Remove(aside); // moved still names the old file
    if (untouched)
    {
        if (hook == nullptr || hook->Placed())
            fs.Remove(moved);
        return {};
    }
    // Written in place after the last look: that save goes back, and the
    // new file goes with the rename.
    if (Names(fs, target.path, ours))
        fs.Rename(moved, target.path);
    return {FileStep::Changed, 0};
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
    if (Names(fs, temp, expected.id))
    {
        if (hook == nullptr || hook->Placed())
            fs.Remove(temp);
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
    if (int error = fs.CreateTemp(target.dir, stem, firstMode, temp, file))
        return {FileStep::Create, error};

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
    if (job.expected != nullptr)
    {
        FileIdentity now;
        fs.Identify(target.path, now);
        if (now != job.expected->id)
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
    return UnderFreshName(
        dir, name, [&](const std::string& tag) { return TempFileName(stem, tag); },
        [&](const std::string& to) { return fs.HardLink(from, to); });
}

void SweepStaleTemps(FileSystem& fs, const ReplaceTarget& target, StaleTempKeeper* keeper)
{
    std::vector<std::string> names;
    if (fs.ListFolder(target.dir, names) != 0)
        return;
    const std::string_view stem = detail::BaseName(target.path);
    OnDisk now;
    bool looked = false;
    for (const std::string& name : names)
    {
        if (!IsTempFileOf(name, stem))
            continue;
        const std::string path = detail::InFolder(target.dir, name);
        // Only ever a new file of ours, or one a live writer still holds.
        if (!IsSwapFileName(name))
        {
            fs.RemoveIfUnused(path);
            continue;
        }
        if (fs.InUse(path))
            continue;
        if (!looked)
        {
            ReplaceTarget there = target;
            there.exists = true;
            now = ReadOnDisk(there, fs);
            looked = true;
        }
        const OnDisk stale = ReadOnDisk(path, fs);
        if (stale.error != 0 || !stale.id.exists)
            continue;
        // A copy of what is there now is nothing to lose; anything else may
        // be a save that a writer killed on the way took out, kept first.
        const bool copy = now.error == 0 && now.id.exists && now.bytes == stale.bytes;
        if ((copy || (keeper != nullptr && keeper->Keep(stale))) && Names(fs, path, stale.id))
            fs.RemoveIfUnused(path);
    }
}

} // namespace tarnwick
