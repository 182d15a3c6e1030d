// The mark on each line of how its entry stands against the other pane:
// new or only here, the same, more or less play time, or differing at the
// same play time. An icon beside the line, its words as the tooltip and the
// line's accessible description; the line's text stays the entry's title.
#pragma once

#include "display/messages.h"
#include "image/compare.h"
#include "image/slot_table.h"

#include <QIcon>

class QListWidget;
class QWidget;

namespace tarnwick
{

// The icon of a mark, with the dot of a save held more than once; the same
// icon each time for a mark.
QIcon MarkIcon(MarkKind kind, bool repeated);
// A Source line's icon for a standing, with no dot.
QIcon MarkIcon(Standing standing);

// Marks every line of the pane's list against the other pane: how it
// stands there, a save the list holds more than once, a CFG line that is
// never copied. With against false, as before the other pane is there,
// only what the list itself shows is marked.
void MarkLines(QListWidget& list, Pane pane, const SlotTable& table, bool against);

// Shows what each mark means, in a box of its own beside the window; the
// window goes on taking input.
void ShowMarksLegend(QWidget* parent);

} // namespace tarnwick
