/*
 * Turns the backups of one image into rows, words them for the window and loads a chosen one into
 * a pane. ListBackupRows reads and parses the files once; the text functions then work from the
 * BackupListing it returns, finding a row by its index. The two load functions take a row's parsed
 * slots, put them in the shared FileControls table and refresh that pane's list. Rows that are not
 * loadable stay in the listing with their reason, but both load functions turn them down.
 */
#include "window/backup_listing.h"

#include "display/listing.h"
#include "display/messages.h"
#include "image/save_image.h"
#include "window/pane_lists.h"

#include <ctime>

namespace tarnwick
{

BackupListing ListBackupRows(const std::string& imagePath, const BackupPlace& place)
{
    const BackupList list = ListBackups(imagePath, place);
    BackupListing listing{imagePath, place.folder, list.error, {}, std::nullopt, list.elsewhere};
    for (const Backup& backup : list.backups)
    {
        BackupRow row;
        row.backup = backup;
        const FileBytes file = ReadWholeImage(backup.path, place.fs);
        row.error = file.error;
        row.length = file.length;
        row.whole = CheckWhole(file.bytes);
        // A failed read is reported through row.error and never as a change.
        row.changedSinceKept = file.error == 0 && !StillAsKept(backup, file.bytes);
        if (row.loadable())
        {
            ParsedImage parsed = ParseImage(file.bytes);
            // Each row has a table of its own with the backup in its Destination pane, so
            // CountSlots and ComputeDestStats can work on it as they do on a window's table.
            row.table.pane(Pane::Destination) = std::move(parsed.slots);
            row.unshown = parsed.unshown;
        }
        listing.rows.push_back(std::move(row));
    }
    // now stays empty when the image cannot be read or lacks its magic; the newest backup then has
    // no image to be compared with.
    if (const FileBytes file = ReadWholeImage(imagePath, place.fs);
        file.error == 0 && HasMagic(file.bytes))
        listing.now = ParseImage(file.bytes).slots;
    // These pointers lead into listing.rows, so they are taken after the last push_back, which
    // could move the rows. A row that is not loadable gives nullptr instead of being left out,
    // which keeps steps[i] in line with rows[i].
    std::vector<const PaneSlots*> lists;
    for (const BackupRow& row : listing.rows)
        lists.push_back(row.loadable() ? &row.table.pane(Pane::Destination) : nullptr);
    const std::vector<StepChanges> steps =
        ChangesToNewer(lists, listing.now ? &*listing.now : nullptr);
    for (std::size_t i = 0; i < steps.size(); ++i)
        listing.rows[i].changed = steps[i];
    return listing;
}

std::string LocalTimeText(std::int64_t time)
{
    const auto seconds = static_cast<std::time_t>(time);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds); // MinGW has no localtime_r
#else
    localtime_r(&seconds, &local);
#endif
    // With a four-digit year the text is 19 characters and its terminator, well within 32.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

namespace
{

std::string Ordinal(std::size_t n)
{
    // 11 to 13 are tested first, on the last two digits: 112 gives "112th", while 22 falls through
    // to "22nd".
    const char* suffix = (n % 100 >= 11 && n % 100 <= 13) ? "th"
                         : n % 10 == 1                    ? "st"
                         : n % 10 == 2                    ? "nd"
                         : n % 10 == 3                    ? "rd"
                                                          : "th";
    return std::to_string(n) + suffix;
}

} // namespace

std::string BackupRowText(const BackupListing& listing, std::size_t i)
{
    const BackupRow& row = listing.rows[i];
    std::string when = LocalTimeText(row.backup.time);
    // Backups of the same second: the rows go newest first, so the last of
    // them came first.
    std::size_t same = 0;
    // Counts the rows of this second that stand above row i, which are the newer ones. With three
    // such rows the top one has later 0 and reads "3rd of 3"; the bottom one has later 2 and reads
    // "1st of 3".
    std::size_t later = 0;
    for (std::size_t j = 0; j < listing.rows.size(); ++j)
    {
        if (listing.rows[j].backup.time != row.backup.time)
            continue;
        ++same;
        if (j < i)
            ++later;
    }
    if (same > 1)
        when += " (" + Ordinal(same - later) + " of " + std::to_string(same) + " that second)";
    if (row.changedSinceKept)
        when += ", " + ChangedSinceKeptText();
    if (row.error != 0)
        return when + ", could not be read: " + ErrorReason(row.error);
    if (!row.loadable())
        return when + ", not a whole image (" +
               NotWholeText(row.whole, static_cast<std::size_t>(row.length)) +
               "), cannot be loaded";
    const DestStats stats = ComputeDestStats(row.table);
    return when + ", " + Counted(CountSlots(row.table, Pane::Destination), "entry", "entries") +
           ", " + Counted(stats.freeBytes, "byte", "bytes") + " free";
}

std::string BackupChangesText(const BackupListing& listing, std::size_t i)
{
    const BackupRow& row = listing.rows[i];
    if (!row.loadable())
        return "";
    const StepChanges& step = row.changed;
    const PaneSlots* newer = nullptr;
    // A negative newer stands for the image itself, and listing.now must then hold a value;
    // otherwise it is an index into rows. With no known step, newer stays null.
    if (step.known)
        newer =
            step.newer < 0
                ? &*listing.now
                : &listing.rows[static_cast<std::size_t>(step.newer)].table.pane(Pane::Destination);
    return BackupAgainstLaterText(step, &row.table.pane(Pane::Destination), newer, &WindowTitle);
}

std::string BackupListingHeading(const BackupListing& listing)
{
    // Tested before the empty case, so that a folder that cannot be read is not described as
    // having no backups.
    if (listing.error != 0)
        return BackupFolderUnreadableMessage(listing.folder, listing.error);
    if (listing.rows.empty())
        return NoBackupsMessage(listing.image, listing.folder, listing.elsewhere) +
               " Each save keeps the file it replaces there.";
    return "Backups of " + QuotedName(listing.image) + ", newest first:";
}

// Fills the Source pane alone, so it neither asks about unsaved edits nor records a step for Undo,
// as loading into the Destination does.
bool LoadBackupAsSource(FileControls& c, const BackupRow& row)
{
    if (!row.loadable())
        return false;
    const PaneSlots& slots = row.table.pane(Pane::Destination);
    c.loaded[static_cast<std::size_t>(Pane::Source)] = {
        row.backup.path, ReadOnDisk(row.backup.path, c.fs), ZeroFilledEntry(slots, row.unshown)};
    // The backup's own name means nothing to the user; its time does.
    c.tSource.SetText(BackupSourceText(row, c.tDest.Text()));
    c.table.pane(Pane::Source) = slots;
    refreshlisting(c.table, Pane::Source, c.slist1, c.ldeststats);
    if (row.unshown.any())
        c.messages.Show(UnshownMessage(row.backup.path, slots, row.unshown, &WindowTitle),
                        Buttons::Ok);
    return true;
}

bool LoadBackupAsDestination(FileControls& c, const BackupRow& row)
{
    // The order matters: MayDiscardEdits is not called for a row that could not be loaded anyway.
    if (!row.loadable() || !MayDiscardEdits(c))
        return false;
    // What the image is now: Save asks when it changes before the backup
    // is saved over it.
    const std::string path = c.tDest.Text();
    // The path kept here is the image's, not the backup's, so the pane still belongs to the image.
    c.loaded[static_cast<std::size_t>(Pane::Destination)] = {
        path, ReadOnDisk(path, c.fs),
        ZeroFilledEntry(row.table.pane(Pane::Destination), row.unshown)};
    // A copy, taken before the next line overwrites the pane; RecordEdit needs the former slots.
    const PaneSlots before = c.table.pane(Pane::Destination);
    c.table.pane(Pane::Destination) = row.table.pane(Pane::Destination);
    // The image still holds what the backup replaced until Save writes it;
    // Undo brings back what the window showed.
    RecordEdit(c, before, "Load Backup as Destination");
    refreshlisting(c.table, Pane::Destination, c.slist2, c.ldeststats);
    if (c.onRead)
        c.onRead(Pane::Destination);
    if (row.unshown.any())
        c.messages.Show(UnshownMessage(row.backup.path, c.table.pane(Pane::Destination),
                                       row.unshown, &WindowTitle),
                        Buttons::Ok);
    return true;
}

std::string BackupSourceText(const BackupRow& row, const std::string& image)
{
    return image + " (backup of " + LocalTimeText(row.backup.time) + ")";
}

} // namespace tarnwick
