// The words of reading an image or a block file, of what a read could not
// show, of check's findings, and of opening files in a pane.
#pragma once

#include "display/message_words.h"
#include "image/block_file.h"
#include "image/image_check.h"
#include "image/save_image.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

std::string LoadFailedMessage(const std::string& path, const ReadResult& result);
std::string MoreThan40Message(const std::string& path);
// What a read of path into slots could not show, one sentence for each
// thing; "" when it showed everything.
std::string UnshownMessage(const std::string& path, const PaneSlots& slots, const Unshown& unshown,
                           TitleForm title);
// check's words for a finding about the image whose first 40 blocks are
// slots, to follow the file's name and the finding's offset; "here" is that
// offset.
std::string FindingLine(const Finding& finding, const PaneSlots& slots, TitleForm title);
// What a save over the file loses of a finding, as part of a sentence.
std::string DroppedPart(const Finding& finding);

// Why a file was not taken as a block file, for a read that is not ok;
// imageHint says what to do with a whole image instead.
std::string BlockFileMessage(const std::string& path, const BlockFileRead& read,
                             std::string_view imageHint = "open it with Load instead");
// Why bytes read as a block file are not one, without a full stop; for a
// status other than Ok, CannotOpen and CannotRead.
std::string BlockFileReason(const BlockFileRead& read);
// What an import did.
std::string ImportedMessage(int entries);
// A block file that the copy's rule keeps out; windowText is its refusal.
std::string ImportRefusedMessage(const std::string& path, const char* windowText);
// The files of a drop of block files that were not imported with them.
std::string NotImportedMessage(const std::vector<std::string>& images,
                               const std::vector<std::string>& others);

// Several files given for one pane: the first is taken, the others are named.
std::string OneImageMessage(const std::string& taken, const std::vector<std::string>& others);
// Names given for a pane that are no file on this computer (web addresses).
std::string NotLocalMessage(const std::vector<std::string>& names);

// What the window did when the file a pane shows changed on disk.
enum class OutsideChange
{
    None,       // it holds what the pane read: nothing to say
    Reloaded,   // read into the pane again
    KeptEdits,  // the Destination's unsaved edits stay; Save asks about the file
    Gone,       // no file there now; the pane keeps what it read
    Unreadable, // what is there now cannot be read as an image
};
// The window's note of it, without a message box; name is the file's name
// as shown, reason why it cannot be read (Unreadable only).
std::string OutsideChangeNotice(OutsideChange change, const std::string& name,
                                const std::string& reason = {});

} // namespace tarnwick
