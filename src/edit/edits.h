// The four destination edits behind ">>", "Del", "up" and "down".
#pragma once

#include "display/controls.h"
#include "display/messages.h"
#include "edit/pane_edits.h"
#include "image/slot_table.h"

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

// The message box text of a refusal; nullptr for None.
const char* CopyRefusalMessage(CopyRefusal refusal);

void CopyEntry(SlotTable& table, EditControls& c);
void DeleteEntry(SlotTable& table, EditControls& c);
void MoveUp(SlotTable& table, EditControls& c);
void MoveDown(SlotTable& table, EditControls& c);
// Takes the selected destination entry to line target, as a drag does.
void MoveTo(SlotTable& table, EditControls& c, int target);

} // namespace tarnwick
