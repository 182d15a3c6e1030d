// The replace: a new file written beside the target, flushed, and put in its
// place in one step, and the sweep of temporary files a crash left behind.
#include "io/replace.h"

#include "io/file_system_parts.h"
#include "io/temp_names.h"

#include <cerrno>
#include <vector>

namespace tarnwick
{
namespace
{

// Temporary files of ours for the same target that a crash left behind.
void RemoveStaleTemps(FileSystem& fs, const ReplaceTarget& target)
{
    std::vector<std::string> names;
    if (fs.ListFolder(target.dir, names) != 0)
        return;
    const std::string_view stem = detail::BaseName(target.path);
    for (const std::string& name : names)
    {
        if (IsTempFileOf(name, stem))
            fs.RemoveIfUnused(detail::InFolder(target.dir, name));
    }
}

} // namespace

OnDisk ReadOnDisk(const std::string& path, FileSystem& fs)
{
    OnDisk disk;
    ReplaceTarget target;
    if (int error = fs.Inspect(path, target))
    {
        disk.error = error;
        return disk;
    }
    if (!target.exists)
        return disk;
    FileBytes file = detail::ReadBytes(target.path, kMaxFileBytes, true);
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
};

struct Placed
{
    FileResult result;
    bool keepTemp = false; // the temporary name holds another writer's file: leave it
};

// Puts the new file temp where the writer read expected. A swap rather than a
// rename, so that what it replaces is looked at once more: a writer that takes
// no lock and saved between the last look and the swap gets its file back.
Placed PlaceChecked(FileSystem& fs, const std::string& temp, const std::string& target,
                    const OnDisk& expected)
{
    if (!expected.id.exists)
    {
        // There was no file: one that has come since is not ours to replace.
        const int error = fs.RenameNew(temp, target);
        if (error == EEXIST)
            return {{FileStep::Changed, 0}};
        return {{error != 0 ? FileStep::Rename : FileStep::None, error}};
    }
    const int swapped = fs.Exchange(temp, target);
    if (swapped == ENOSYS || swapped == EOPNOTSUPP)
    {
        const int error = fs.Rename(temp, target);
        return {{error != 0 ? FileStep::Rename : FileStep::None, error}};
    }
    if (swapped != 0)
        return {{FileStep::Rename, swapped}};
    // temp now names the file that was replaced.
    if (SameOnDisk(expected, ReadOnDisk(temp, fs)))
    {
        fs.Remove(temp);
        return {};
    }
    if (fs.Exchange(temp, target) == 0 || fs.Rename(temp, target) == 0)
        return {{FileStep::Changed, 0}}; // temp is the new file again, to be removed
    return {{FileStep::Changed, 0}, true};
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
        if (int error = fs.Inspect(path, target))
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
    const auto fail = [&](FileStep step, int error)
    {
        if (hookDone)
            job.hook->Undo();
        file.reset();
        if (!temp.empty())
            fs.Remove(temp);
        return FileResult{step, error};
    };
    if (target.exists)
    {
        // The owner first: a change of owner clears the set-id bits.
        if (int error = file->SetOwner(target.owner, target.group))
            return fail(FileStep::Owner, error);
        if (int error = file->SetMode(target.mode))
            return fail(FileStep::Owner, error);
    }
    if (int error = file->Write(bytes))
        return fail(FileStep::Write, error);
    if (int error = file->Flush())
        return fail(FileStep::Flush, error);
    if (temp.empty())
    {
        if (int error = file->Link(target.dir, stem, temp))
            return fail(FileStep::Link, error);
    }
    if (int error = file->Close())
        return fail(FileStep::Close, error);
    if (job.hook != nullptr)
    {
        const FileResult before = job.hook->BeforeRename();
        if (!before.ok())
            return fail(before.failed, before.error);
        hookDone = true;
    }
    // The last look, as close to the rename as it can be: a writer that takes
    // no lock may have replaced the file since it was read.
    if (job.expected != nullptr && !SameOnDisk(*job.expected, ReadOnDisk(path, fs)))
        return fail(FileStep::Changed, 0);
    if (job.placing == Placing::New)
    {
        if (int error = fs.RenameNew(temp, target.path))
            return fail(FileStep::Rename, error);
    }
    else if (job.expected != nullptr)
    {
        const Placed placed = PlaceChecked(fs, temp, target.path, *job.expected);
        if (placed.keepTemp)
            temp.clear();
        if (!placed.result.ok())
            return fail(placed.result.failed, placed.result.error);
    }
    else if (int error = fs.Rename(temp, target.path))
        return fail(FileStep::Rename, error);
    fs.SyncDir(target.dir);
    if (job.placing == Placing::Replace)
        RemoveStaleTemps(fs, target);
    return {};
}

} // namespace

FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, FileSystem& fs)
{
    return WriteFileAt(path, bytes, fs, {});
}

FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                       const OnDisk& expected, FileSystem& fs, ReplaceHook* hook)
{
    return WriteFileAt(path, bytes, fs, {Placing::Replace, 0666, &expected, hook});
}

FileResult CreateNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::uint32_t mode, FileSystem& fs)
{
    return WriteFileAt(path, bytes, fs, {Placing::New, mode, nullptr, nullptr});
}

} // namespace tarnwick
