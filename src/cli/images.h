// What the commands share: reading images, naming entries, showing titles,
// and the one path by which a command puts a destination on disk.
#pragma once

#include "cli/context.h"
#include "cli/options.h"
#include "display/codepage.h"
#include "display/messages.h"
#include "image/backups.h"
#include "image/locked_replace.h"
#include "image/safe_save.h"
#include "image/save_image.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::cli
{

// The exit status of a write's outcome: done for one that wrote or would
// have, a file error for a failure, for a backup that could not be kept and
// for a file the user may not write, usage for a backup that is not there,
// refused otherwise. An export that met a file changing under it fails as a
// file error.
int ExitStatus(Writing writing, const ReplaceOutcome& outcome);
// Says why a write wrote nothing, in the command line's words, and gives its
// exit status; done for one that wrote or would have.
int Tell(const Context& ctx, Told told, const ReplaceOutcome& outcome);

// A title as ShownText shows it.
std::string ShownTitle(const BlockHeader& header);

// line 3 "Title" (1-based line, title as shown).
std::string EntryName(const PaneSlots& slots, int k);

struct LoadedImage
{
    PaneSlots slots{};
    Unshown unshown; // what the reader could not show
    bool existed = true;
};

// Reads the image at path as the window's Load does, with its warning when
// only the first 40 blocks are read. On failure the message is shown and
// code holds the exit code.
std::optional<LoadedImage> LoadImage(const Context& ctx, const std::string& path, int& code);
// The same without the bodies, for a command that only lists the entries.
std::optional<LoadedImage> LoadHeaders(const Context& ctx, const std::string& path, int& code);

// The entry of image that its read filled with zeros, for a write that
// takes entries from it to ask about.
std::vector<SlotRecord> ZeroFilledOf(const LoadedImage& image);

// The first limit bytes of a file that is read whole, such as an image to
// check, into what the last file's read left. False when it cannot be read:
// the message is shown and code holds the exit code.
bool ReadInputFile(const Context& ctx, const std::string& path, std::size_t limit, FileBytes& into,
                   int& code);

// Takes the write lock of path, then reads what is there: a write holds the
// lock from before it reads what it will replace until the replace is done.
// What cannot be locked or read is said, and gives nullopt.
// target receives the file the path leads to, as found under the lock.
std::optional<OnDisk> LockAndRead(const Context& ctx, const std::string& path, WriteLock& lock,
                                  ReplaceTarget& target, int& code);

// A destination to be written, read under its write lock, which it holds
// until it goes: what it read is what WriteDestination replaces.
struct Destination
{
    std::string path;
    LoadedImage image;
    LockedFile file;
};

// Locks and reads a destination to be written. A missing file is an empty
// destination when missingIsEmpty.
std::optional<Destination> LoadDestination(const Context& ctx, const std::string& path,
                                           bool missingIsEmpty, int& code);

// Every entry as `1 "A", 2 "B"`, for the messages that say which there are.
std::string EntryList(const PaneSlots& slots);

// The slot an ENTRY names: a line number from 1, or a title that exactly one
// entry has (its bytes, their UTF-8 form, or the form list shows).
std::optional<int> FindEntry(const Context& ctx, const PaneSlots& slots, const std::string& path,
                             const std::string& name, int& code);

// The slots several ENTRY arguments name, in the order given, each once;
// every name that is wrong, or names an entry named before, is said.
std::optional<std::vector<int>> FindEntries(const Context& ctx, const PaneSlots& slots,
                                            const std::string& path,
                                            const std::vector<std::string>& names, int& code);

// The IMAGE and ENTRY arguments of a command that reads one entry.
struct EntryArguments
{
    std::string image;
    std::string entry;
};

void AddEntryArguments(Options& sub, EntryArguments& args);
void AddEntryArgument(Options& sub, std::string& entry);

// The image and the slot of the entry the arguments name.
struct NamedEntry
{
    LoadedImage image;
    int k = 0;

    const SlotRecord& slot() const { return image.slots[static_cast<std::size_t>(k)]; }
};

std::optional<NamedEntry> LoadEntry(const Context& ctx, const EntryArguments& args, int& code);

// One thing a writing command does, said before or after it is done.
struct Change
{
    std::string verb; // "copy", "import", "delete", "move", "create", "export", "restore"
    std::string rest; // what follows the verb
};

std::string ChangeLine(const Change& change, bool dryRun);

// The options every writing command takes; the last two only those that
// save an image.
struct WriteOptions
{
    bool dryRun = false;
    bool force = false;    // answer Yes to the save's questions about what it loses
    bool noBackup = false; // save even when no backup can be made
};

// --dry-run.
void AddWriteOptions(Options& sub, WriteOptions& options);
// --dry-run, --force and --no-backup.
void AddSaveOptions(Options& sub, WriteOptions& options);

// Runs one for each image. With several, each image's output is headed by
// its name and set apart by a blank line; the code is the worst of them.
int ForEachImage(const Context& ctx, const std::vector<std::string>& images,
                 const std::function<int(const std::string& image)>& one);

// Where this run keeps and finds backups.
BackupPlace BackupsOf(const Context& ctx);

// The one way a command puts a destination on disk: the save conversation
// with the window's questions answered by the flags (--force, --no-backup),
// under --dry-run only the changes said, otherwise the image saved and the
// changes said. zeroFilled are entries of other images that their read
// filled with zeros.
int WriteDestination(const Context& ctx, const WriteOptions& options, const Destination& dest,
                     const PaneSlots& slots, const std::vector<Change>& changes,
                     std::vector<SlotRecord> zeroFilled = {});

} // namespace tarnwick::cli
