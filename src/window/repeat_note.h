// The note at the foot of the Destination list that a copy repeats a save
// the list held already, with Replace at hand; no message box stops the
// user for it.
#pragma once

#include <QFrame>

#include <functional>

class QLabel;

namespace tarnwick
{

class EntryList;

class RepeatNote : public QFrame
{
    Q_OBJECT

  public:
    RepeatNote(EntryList* list, std::function<void()> replace);

    // Shows text, or hides the note for none.
    void Say(const QString& text);

  private:
    EntryList* list_;
    QLabel* label_;
};

} // namespace tarnwick
