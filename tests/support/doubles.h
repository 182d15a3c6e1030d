// In-memory stand-ins for the controls, so edits, listings and commands run
// without any widget.
#pragma once

#include "window/controls.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick::test
{

class FakeListBox : public ListBox
{
  public:
    std::vector<std::string> lines;
    int selected = -1;             // the current line
    std::vector<int> alsoSelected; // of several selected, all; counts while it holds selected
    std::function<void()> onClick; // raised by SetListIndex, as a user's click
    int clicks = 0;

    void Clear() override
    {
        lines.clear();
        selected = -1;
        alsoSelected.clear();
    }
    void AddItem(std::string_view line) override { lines.emplace_back(line); }
    int ListIndex() const override { return selected; }
    void SetListIndex(int index) override
    {
        selected = (index >= 0 && index < ListCount()) ? index : -1;
        alsoSelected.clear();
        ++clicks;
        if (onClick)
            onClick();
    }
    int ListCount() const override { return static_cast<int>(lines.size()); }
    std::string Text() const override
    {
        return selected >= 0 ? lines[static_cast<std::size_t>(selected)] : std::string();
    }
    std::vector<int> SelectedIndices() const override
    {
        if (std::find(alsoSelected.begin(), alsoSelected.end(), selected) != alsoSelected.end())
            return alsoSelected;
        return selected >= 0 ? std::vector<int>{selected} : std::vector<int>{};
    }
    void SetSelectedIndices(const std::vector<int>& chosen, int current) override
    {
        alsoSelected = chosen;
        std::sort(alsoSelected.begin(), alsoSelected.end());
        selected = current;
        ++clicks;
        if (onClick)
            onClick();
    }
};

class FakeLabel : public Label
{
  public:
    std::string caption;
    void SetCaption(std::string_view text) override { caption = text; }
    std::string Caption() const override { return caption; }
};

// Answers from a script; records every text shown, in order.
class ScriptedMessageBox : public MessageBox
{
  public:
    struct Shown
    {
        std::string text;
        Buttons buttons;
        Answer preset; // what Enter would answer a Yes/No box
    };
    std::vector<Shown> shown;
    // For the boxes with a choice; OK boxes need none. A box left without
    // one is answered No, or Cancel on a Save, Discard and Cancel box.
    std::deque<Answer> answers;
    // Every Yes/No box left without a scripted answer is answered as Enter
    // answers it, rather than with No.
    bool enter = false;

    Answer Show(std::string_view text, Buttons buttons, Answer preset = Answer::Yes) override
    {
        shown.push_back({std::string(text), buttons, preset});
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        if (answers.empty())
            return buttons == Buttons::SaveDiscardCancel || buttons == Buttons::ReplaceAllSkipCancel
                       ? Answer::Cancel
                   : enter ? preset
                           : Answer::No;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Returns scripted paths ("" is a cancel); records each request.
class ScriptedFileDialog : public OpenFileDialog
{
  public:
    std::vector<FileDialogRequest> requests;
    std::deque<std::string> choices;

    std::string Show(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        if (choices.empty())
            return {};
        std::string c = choices.front();
        choices.pop_front();
        return c;
    }
};

} // namespace tarnwick::test
