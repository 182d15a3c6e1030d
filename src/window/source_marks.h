// The mark on each Source line of how its entry stands against the
// Destination: new, the same, newer, older or differing at the same play
// time. An icon beside the line, its words as the tooltip and the line's
// accessible description; the line's text stays the entry's title.
#pragma once

#include "image/compare.h"
#include "image/slot_table.h"

#include <QIcon>

class QListWidget;
class QWidget;

namespace tarnwick
{

// The icon of a mark; the same icon each time for a standing.
QIcon MarkIcon(Standing standing);

// Marks every line of slist1 against the Destination pane; with against
// false, as before a Destination is there, takes every mark away.
void MarkSourceLines(QListWidget& slist1, const SlotTable& table, bool against);

// Shows what each mark means, in a box of its own beside the window; the
// window goes on taking input.
void ShowMarksLegend(QWidget* parent);

} // namespace tarnwick
