// Plain in-memory controls, so the window's listing and details code fills
// lines the command line prints.
#pragma once

#include "display/controls.h"

#include <string>
#include <vector>

namespace tarnwick::cli
{

class LineList : public ListBox
{
  public:
    std::vector<std::string> lines;

    void Clear() override { lines.clear(); }
    void AddItem(std::string_view line) override { lines.emplace_back(line); }
    // Nothing is ever selected here, so no Click is raised.
    int ListIndex() const override { return -1; }
    void SetListIndex(int) override {}
    int ListCount() const override { return static_cast<int>(lines.size()); }
    std::string Text() const override { return {}; }
    std::vector<int> SelectedIndices() const override { return {}; }
    void SetSelectedIndices(const std::vector<int>&, int) override {}
};

class CaptionLabel : public Label
{
  public:
    std::string caption;

    void SetCaption(std::string_view text) override { caption = text; }
    std::string Caption() const override { return caption; }
};

} // namespace tarnwick::cli
