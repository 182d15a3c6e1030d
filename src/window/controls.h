// The operations the program needs of its controls. The window backs them
// with widgets; tests back them with plain in-memory doubles.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

// Line texts are 8-bit text in the titles' code page (display/codepage.h).
class ListBox
{
  public:
    virtual ~ListBox() = default;
    virtual void Clear() = 0;                        // no Click
    virtual void AddItem(std::string_view line) = 0; // no Click
    // The current line: the selected one, or of several the one the user
    // last clicked or moved to; -1 when none.
    virtual int ListIndex() const = 0;
    // Selects line index (-1: none) and raises Click at once; the handler
    // has run to completion when this returns.
    virtual void SetListIndex(int index) = 0;
    virtual int ListCount() const = 0;
    virtual std::string Text() const = 0; // the current line, "" when none
    // Every selected line, in list order; none when nothing is selected.
    virtual std::vector<int> SelectedIndices() const = 0;
    // Selects exactly lines, current among them, and raises Click once, as
    // SetListIndex does.
    virtual void SetSelectedIndices(const std::vector<int>& lines, int current) = 0;
};

// A caption of several lines, broken at each CR LF.
class Label
{
  public:
    virtual ~Label() = default;
    virtual void SetCaption(std::string_view text) = 0;
    virtual std::string Caption() const = 0;
};

enum class Buttons
{
    Ok,
    YesNo,
    SaveDiscardCancel,    // before unsaved edits would be lost
    YesNoMerge,           // a file changed on disk: replace it, keep it, or merge with it
    ReplaceAllSkipCancel, // files of an export of several are there already
};

enum class Answer
{
    Ok,
    Yes,
    No,
    Save,
    Discard,
    Cancel,
    Merge,
    ReplaceAll,
    SkipExisting,
};

// Modal, no icon, the application title as caption. Text is UTF-8.
class MessageBox
{
  public:
    virtual ~MessageBox() = default;
    // preset is the button that Enter presses on a Yes/No box: No where Yes
    // may lose what is in a file. An OK box ignores it; on a Save, Discard
    // and Cancel box Enter always cancels.
    virtual Answer Show(std::string_view text, Buttons buttons, Answer preset = Answer::Yes) = 0;
};

struct FileDialogRequest
{
    std::string filter; // "desc|pattern|desc|pattern"
    std::string title;
    std::string initialDir; // "" leaves the start folder to the dialog
    std::string fileName;
};

// Modal; returns the full path chosen, "" when cancelled. Paths are UTF-8.
class OpenFileDialog
{
  public:
    virtual ~OpenFileDialog() = default;
    virtual std::string Show(const FileDialogRequest& request) = 0;
};

} // namespace tarnwick
