#include "image/safe_save.h"

#include "io/paths.h"

#include <cerrno>
#include <filesystem>

namespace tarnwick
{
namespace
{

// A writer of fixed bytes, with no questions of its own.
class FixedBytes : public ReplaceWriter
{
  public:
    explicit FixedBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    // Returns a copy and keeps the member, since one replace may ask for the bytes again, as when
    // the first try could not make a backup.
    std::vector<std::uint8_t> BytesFor(const OnDisk&) override { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// A restore's bytes, over an image whose bytes beyond its entries are lost
// only when the answers or force say so, as a save's are.
class RestoreWriter : public FixedBytes
{
  public:
    RestoreWriter(std::vector<std::uint8_t> bytes, bool force)
        : FixedBytes(std::move(bytes)), force_(force)
    {
    }
    Raised Consider(const OnDisk& there) override
    {
        if (force_ || !there.id.exists || !HasMagic(there.bytes))
            return {};
        const Unshown unshown = ParseImage(there.bytes).unshown;
        if (!unshown.dropsBytes())
            return {};
        return {std::nullopt, {ask::DropsBlocks{unshown}}};
    }

  private:
    bool force_;
};

} // namespace

ImageBackupList ListImageBackups(const std::string& imagePath, const BackupPlace& place)
{
    const BackupList list = ListBackups(imagePath, place);
    ImageBackupList out;
    out.error = list.error;
    for (const Backup& backup : list.backups)
        out.backups.push_back(ReadImageBackup(backup, place.fs));
    return out;
}

ImageBackup ReadImageBackup(const Backup& backup, FileSystem& fs)
{
    ImageBackup item;
    item.backup = backup;
    const FileBytes file = ReadWholeImage(backup.path, fs);
    if (file.error == 0)
    {
        item.changed = !StillAsKept(backup, file.bytes);
        ParsedImage parsed = ParseImage(file.bytes);
        item.entries = CountSlots(parsed.slots);
        item.whole = CheckWhole(file.bytes);
        if (item.whole == Wholeness::Whole)
            item.slots = std::move(parsed.slots);
    }
    return item;
}

namespace
{

// The file a path names, from wherever it is given and through links.
std::filesystem::path Resolved(const std::filesystem::path& path)
{
    // weakly_canonical also accepts a path whose last parts do not exist. When it fails, the path
    // is only tidied as text, with links not followed.
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : resolved;
}

// Whether name, a file name or a path, names the backup at path.
bool Names(const std::string& name, const std::string& path)
{
    const std::filesystem::path named = PathOf(name);
    // A bare "x" is compared with the backup's file name alone, wherever the caller runs; "./x"
    // has a parent and must lead to the same file from the current directory.
    if (named.has_parent_path())
        return Resolved(named) == Resolved(PathOf(path));
    return named == PathOf(path).filename();
}

} // namespace

RestoreResult ChooseBackup(const std::string& imagePath, int number, const BackupPlace& place,
                           const std::string& name)
{
    RestoreResult result;
    result.available = ListBackups(imagePath, place);
    if (result.available.error != 0)
    {
        result.outcome =
            end::Failed{FailedStep::ListBackups, {FileStep::Inspect, result.available.error}};
        return result;
    }
    if (!name.empty())
    {
        for (const Backup& backup : result.available.backups)
        {
            if (Names(name, backup.path))
            {
                result.restored = backup;
                return result;
            }
        }
        // A name a backup has: that backup went since it was listed.
        const bool backupName = ParseBackupName(TextOf(PathOf(name).filename())).has_value();
        if (backupName)
            result.outcome = end::Refused{refuse::Gone{name}};
        else
            result.outcome = end::Refused{refuse::NoSuchBackup{}};
        result.restored.path = name;
        return result;
    }
    const int wanted = number == 0 ? 1 : number;
    if (wanted < 1 || wanted > static_cast<int>(result.available.backups.size()))
    {
        result.outcome = end::Refused{refuse::NoSuchBackup{}};
        return result;
    }
    result.restored = result.available.backups[static_cast<std::size_t>(wanted - 1)];
    return result;
}

// The same force also silences RestoreWriter's question about dropped blocks.
bool MayRestore(Wholeness whole, bool force)
{
    return whole == Wholeness::Whole || force;
}

RestoreResult RunRestore(const RestoreRequest& request, SaveAnswers& answers)
{
    RestoreResult result =
        ChooseBackup(request.imagePath, request.number, request.place, request.name);
    if (As<end::Written>(result.outcome) == nullptr)
        return result;

    if (result.restored.unsure)
    {
        result.outcome = end::Refused{refuse::UnsureImage{}};
        return result;
    }
    // Read before the current file is kept: keeping it may remove the oldest
    // backup, which may be the one asked for.
    const FileBytes chosen = ReadWholeImage(result.restored.path, request.place.fs);
    if (chosen.error != 0)
    {
        // A save beside this one may prune it between the list and the read.
        if (chosen.error == ENOENT)
            result.outcome = end::Refused{refuse::Gone{result.restored.path}};
        else
            result.outcome = end::Failed{FailedStep::ReadBackup, {FileStep::Inspect, chosen.error}};
        return result;
    }
    if (const Wholeness whole = CheckWhole(chosen.bytes); !MayRestore(whole, request.force))
    {
        result.outcome = end::Refused{refuse::NotWhole{whole, chosen.bytes.size()}};
        return result;
    }

    ReplaceRequest replace{request.imagePath, request.place};
    replace.policy = request.policy;
    replace.dryRun = request.dryRun;
    RestoreWriter writer(chosen.bytes, request.force);
    result.outcome = LockedReplace(replace, writer, answers);
    return result;
}

} // namespace tarnwick
