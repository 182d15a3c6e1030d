#include "window/compare_commands.h"

#include "display/codepage.h"
#include "display/listing.h"
#include "display/messages.h"
#include "edit/copy_newer.h"
#include "edit/merge.h"
#include "window/pane_lists.h"

#include <cerrno>
#include <utility>

namespace tarnwick
{

void CopyNewerEntries(FileControls& c, ListBox& List3)
{
    EditDestination(
        c, List3,
        [](SlotTable& table, EditControls& e)
        {
            const PaneSlots& source = table.pane(Pane::Source);
            const CopyNewerResult r = CopyNewer(source, table.pane(Pane::Destination));
            if (r.changed())
            {
                refreshlisting(table, Pane::Destination, e.slist2, e.ldeststats);
                // The details shown may be of an entry just replaced.
                if (!r.replaced.empty())
                    e.List3.Clear();
            }
            e.messages.Show(CopyNewerMessage(r, source, &WindowTitle), Buttons::Ok);
        },
        "Copy Newer", false);
}

bool MergeDestinationWithFile(FileControls& c)
{
    // The file the entries came from, whatever "..." chose since.
    LoadedFile& loaded = c.loaded[static_cast<std::size_t>(Pane::Destination)];
    const std::string path = loaded.path;
    OnDisk now = ReadOnDisk(path, c.fs);
    MergeResult r;
    if (now.error != 0 || !now.id.exists)
    {
        // Gone since Save looked at it: nothing to merge with.
        r.status = MergeStatus::CannotRead;
        r.error = now.error != 0 ? now.error : ENOENT;
    }
    else
        r = MergeWithFile(ParseImage(loaded.disk.bytes).slots, c.table.pane(Pane::Destination),
                          now.bytes);
    if (r.status != MergeStatus::Merged)
    {
        c.messages.Show(MergeRefusedMessage(path, r), Buttons::Ok);
        return false;
    }
    const std::string fromFile = FileChangesSinceRead(c, Pane::Destination);
    // From now on the file as it is now is what the Destination came from:
    // Save asks again only when it changes once more.
    const ParsedImage parsed = ParseImage(now.bytes);
    loaded = {path, std::move(now), ZeroFilledEntry(parsed.slots, parsed.unshown)};
    const PaneSlots before = std::exchange(c.table.pane(Pane::Destination), r.slots);
    DestinationWritten(c, parsed.slots);
    RecordEdit(c, before, "Merge");
    refreshlisting(c.table, Pane::Destination, c.slist2, c.ldeststats);
    // A note of the change just merged is past, as after a read.
    if (c.onRead)
        c.onRead(Pane::Destination);
    c.messages.Show(MergedMessage(path, r, &WindowTitle, fromFile), Buttons::Ok);
    return true;
}

} // namespace tarnwick
