// The four destination edits behind ">>", "Del", "up" and "down".
#pragma once

#include "display/controls.h"
#include "display/messages.h"
#include "image/slot_table.h"

#include <string_view>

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

// Why a copy is refused, in the order the checks run: a full destination
// refuses even a CFG line.
enum class CopyRefusal
{
    None,
    Limit, // the destination holds 40 entries already
    Cfg,   // the entry's listed title is exactly "CFG"
};

// The copy's rule for an entry listed as lineText going into a destination of
// destCount entries. The line text, not the block's type, decides: exact
// bytes, no trimming.
CopyRefusal CheckCopy(int destCount, std::string_view lineText);

// The message box text of a refusal; nullptr for None.
const char* CopyRefusalMessage(CopyRefusal refusal);

void CopyEntry(SlotTable& table, EditControls& c);
void DeleteEntry(SlotTable& table, EditControls& c);
void MoveUp(SlotTable& table, EditControls& c);
void MoveDown(SlotTable& table, EditControls& c);

} // namespace tarnwick
