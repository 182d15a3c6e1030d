// The four destination edits behind ">>", "Del", "up" and "down".
#pragma once

#include "display/messages.h"
#include "edit/pane_edits.h"
#include "image/slot_table.h"
#include "window/controls.h"

#include <string>
#include <utility>
#include <vector>

namespace tarnwick
{

// The controls the edits read and refresh. slist2's Click refills List3.
struct EditControls
{
    ListBox& slist1;
    ListBox& slist2;
    ListBox& List3;
    Label& ldeststats;
    MessageBox& messages;
};

// Each acts on every selected line: ">>" copies the source's in their
// order, the others delete or move the destination's, which stay selected
// where they went.
void CopyEntry(SlotTable& table, EditControls& c);
void DeleteEntry(SlotTable& table, EditControls& c);
void MoveUp(SlotTable& table, EditControls& c);
void MoveDown(SlotTable& table, EditControls& c);
// Takes the selected destination entries to the gap before line gap (the
// line count for the end), as a drag of several does.
void MoveToGap(SlotTable& table, EditControls& c, int gap);

// Selects lines of list, current among them where it is one (else the
// first): one line as SetListIndex selects it, several at once. Nothing
// happens for none.
void SelectLines(ListBox& list, std::vector<int> lines, int current);

// Whether up and down would move any of the lines selected in slist2.
bool CanMoveUp(const ListBox& slist2);
bool CanMoveDown(const ListBox& slist2);

} // namespace tarnwick
