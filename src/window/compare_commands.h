// Copy Newer and the merge of the Destination with its file as another
// program (the emulator) left it: the window's commands on two images, run
// against the control interfaces like the other file commands.
#pragma once

#include "window/controls.h"
#include "window/file_commands.h"

namespace tarnwick
{

// Copies every Source entry that the Destination lacks, and replaces each
// Destination entry of which the Source holds more play time, as one edit of
// the Destination; a message says what was copied, replaced and refused.
void CopyNewerEntries(FileControls& c, ListBox& List3);

// Puts the window's edits since the Destination was loaded into its file as
// it is now, and shows the result in the Destination list for the user to
// look at and save; nothing is written. A result that would not fit, or a
// file that is no longer an image, is refused with a message and changes
// nothing. True when the Destination took the merge.
bool MergeDestinationWithFile(FileControls& c);

} // namespace tarnwick
