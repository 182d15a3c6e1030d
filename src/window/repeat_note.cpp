/*
 * Builds a framed note with a text and a Replace button as a child of the list, then shows or
 * hides it as its text is set. The list decides where the note goes; the note only asks it to
 * place its foot notes again.
 */
#include "window/repeat_note.h"

#include "window/widget_adapters.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tarnwick
{

RepeatNote::RepeatNote(EntryList* list, std::function<void()> replace)
    : QFrame(list), list_(list), label_(new QLabel(this))
{
    setObjectName(list->objectName() + QStringLiteral("Repeat"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    label_->setObjectName(QStringLiteral("repeatText"));
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    auto* button = new QPushButton(QStringLiteral("&Replace"), this);
    button->setObjectName(QStringLiteral("replaceRepeat"));
    button->setAutoDefault(false);
    button->setToolTip(QStringLiteral("Put each copy in the place of the entry it repeats"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(4);
    row->addWidget(label_, 1);
    row->addWidget(button, 0, Qt::AlignVCenter);
    connect(button, &QPushButton::clicked, this, [replace = std::move(replace)] { replace(); });
    // Hidden explicitly, so that showing the list doesn't show an empty note with it.
    hide();
    list->AddFootNote(this);
}

void RepeatNote::Say(const QString& text)
{
    label_->setText(text);
    // Read out with the list, since the note takes no focus of its own.
    list_->setAccessibleDescription(text);
    setVisible(!text.isEmpty());
    if (!text.isEmpty())
        raise();
    // Needed when hiding too: PlaceFootNotes skips hidden notes, so the lines get the room back.
    // It must follow setVisible for that reason.
    list_->PlaceFootNotes();
}

} // namespace tarnwick
