// The file layer's own refusals, for which no errno value exists. They travel
// where errno values do, above any number a system uses, and the messages
// give each its words.
#pragma once

namespace tarnwick
{

// A link in a folder that everyone may write and that keeps its files to
// their owners (sticky, as /tmp is), made by neither this user nor the
// folder's owner: the kernel would not follow it, so neither do we.
inline constexpr int kLinkNotFollowed = 20001;
// A folder that is to be this user's alone belongs to someone else.
inline constexpr int kFolderNotYours = 20002;
// A folder that is to be this user's alone may be written by others.
inline constexpr int kFolderOpenToOthers = 20003;
// A file read again and again never held the same bytes twice running:
// another program keeps writing it.
inline constexpr int kFileKeepsChanging = 20004;
// Another writer held the lock of the file's folder for longer than this
// writer may wait: a save that takes so long is stuck or stopped.
inline constexpr int kLockHeld = 20005;
// The user stopped waiting for such a lock.
inline constexpr int kLockWaitCancelled = 20006;
// A folder above one that is to be this user's alone belongs to someone
// else, or may be written by others: they could put a folder of theirs, or
// a link, in the place of the one below.
inline constexpr int kFolderAboveNotYours = 20007;
inline constexpr int kFolderAboveOpenToOthers = 20008;
// A folder this user may write in but not read: its writers cannot be kept
// apart, and nothing left there under a temporary name could be found.
inline constexpr int kFolderNotReadable = 20009;

} // namespace tarnwick
