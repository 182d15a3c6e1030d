/*
 * Makes the small pieces from which longer messages are put together: quoted names, joined lists,
 * counted nouns and the reasons behind error numbers. The pieces have no full stop, so a caller
 * can set them in the middle of a sentence. ErrorReason holds the shared wording, and WriteReason
 * replaces its answer in the one case where a write means something else.
 */
#include "display/message_words.h"

#include "display/codepage.h"
#include "display/listing.h"
#include "io/paths.h"
#include "io/refusals.h"

#include <cerrno>
#include <cstring>

namespace tarnwick
{

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string QuotedName(std::string_view bytes)
{
    return Quoted(ShownName(bytes));
}

// The separator goes in front of an item and not behind it. With three items, the second gets ", "
// and the third " and "; one item stands alone, and an empty list gives an empty string.
std::string JoinedWithAnd(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

std::string ErrorReason(int error)
{
    switch (error)
    {
    case ENOENT:
        return "the file does not exist";
    // The file layer's own refusal of a pipe, socket or device.
    case EINVAL:
        return "it is not an ordinary file";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case EISDIR:
        return "a folder has that name";
    case EACCES:
    case EPERM:
        return "permission denied";
    case ENOSPC:
        return "the disk is full";
#ifdef EDQUOT // Windows has no disk quotas in errno
    case EDQUOT:
        return "the disk quota is used up";
#endif
    case EFBIG:
        return "the file would grow larger than allowed";
    case EROFS:
        return "the disk is read-only";
    case EIO:
        return "the device reported an input/output error";
    case ENAMETOOLONG:
        return "the name is too long";
    case ELOOP:
        return "the path has too many symbolic links";
    // From here on come the program's own codes, which share the int with the errno values. Their
    // numbers must differ from the errno cases in this switch, or it does not compile.
    case kLinkNotFollowed:
        return "it is a symbolic link in a shared folder that anyone may write, made by neither "
               "you nor the folder's owner, so it is not followed";
    case kFolderNotYours:
        return "the folder belongs to another user";
    case kFolderOpenToOthers:
        return "other users may write to the folder";
    case kFolderNotReadable:
        return "you may write in the file's folder but not read it, so other writers of the file "
               "could not be kept apart";
    case kFolderAboveNotYours:
        return "a folder above it belongs to another user, who could put a folder of theirs in "
               "its place";
    case kFolderAboveOpenToOthers:
        return "other users may write to a folder above it, and could put a folder of theirs in "
               "its place";
    case kFileKeepsChanging:
        return "another program keeps changing the file";
    case kLockWaitCancelled:
        return "you stopped waiting for another program that is saving in the file's folder";
    case kLockHeld:
        return "another program is saving in the file's folder and did not finish in the time "
               "allowed (it may be stuck or stopped)";
    case EMFILE:
    case ENFILE:
        return "too many files are open";
    case EBUSY:
    case ETXTBSY:
        return "the file is in use by another program, perhaps the emulator; close it there or "
               "try again";
    // The library's text for 0 tells of no error, which would make no sense as the reason of a
    // failure.
    case 0:
        return "an unknown error occurred";
    default:
        break;
    }
    // The C library's words serve for what has no case above. A first letter from A to Z is made
    // small, because the reason follows a colon within a sentence.
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// ENOENT while writing means the folder is missing: the file itself is about
// to be made.
std::string WriteReason(int error)
{
    return error == ENOENT ? "the folder does not exist" : ErrorReason(error);
}

std::string Counted(std::int64_t n, const char* one, const char* many)
{
    // Both forms are given by the caller, so "entry" can become "entries". Zero takes the plural.
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string WindowTitle(const BlockHeader& header)
{
    return Cp1252ToUtf8(TitleText(header));
}

} // namespace tarnwick
