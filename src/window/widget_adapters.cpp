#include "window/widget_adapters.h"

#include "display/codepage.h"
#include "window/drag_drop.h"

#include <QDrag>
#include <QDropEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QIconEngine>
#include <QInputMethodEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace tarnwick
{

namespace
{

QString FromCodePage(std::string_view bytes)
{
    return QString::fromStdString(Cp1252ToUtf8(bytes));
}

} // namespace

QItemSelectionModel::SelectionFlags EntryList::selectionCommand(const QModelIndex& index,
                                                                const QEvent* event) const
{
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    switch (event != nullptr ? event->type() : QEvent::None)
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && !(mouse->buttons() & Qt::LeftButton))
            return QItemSelectionModel::NoUpdate;
        break;
    }
    default:
        break;
    }
    if (selectionMode() != ExtendedSelection)
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
    // The view would keep a selected line on a Ctrl+press for a drag that
    // may follow, and then never take it out.
    if (event != nullptr && event->type() == QEvent::MouseButtonPress &&
        static_cast<const QMouseEvent*>(event)->modifiers() == Qt::ControlModifier &&
        selectionModel()->isSelected(index))
        flags = QItemSelectionModel::Deselect;
    // Ctrl takes a line out of several, but never the last one.
    const bool takesOut = (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) &&
                          !(flags & QItemSelectionModel::Clear);
    if (takesOut)
    {
        const QModelIndexList selected = selectionModel()->selectedIndexes();
        if (selected.size() == 1 && selected.front() == index)
            return QItemSelectionModel::NoUpdate;
    }
    return flags | QItemSelectionModel::Rows;
}

void EntryList::keyPressEvent(QKeyEvent* event)
{
    // With nothing selected the first arrow selects the first line; the view
    // alone would step from its unselected current line and skip it.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    if (arrow && selectedItems().isEmpty() && count() > 0)
    {
        setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        return;
    }
    QListWidget::keyPressEvent(event);
}

void EntryList::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool plain = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
    pressedInSelection_ = plain && index.isValid() && selectionModel()->isSelected(index) &&
                                  selectionModel()->selectedRows().size() > 1
                              ? QPersistentModelIndex(index)
                              : QPersistentModelIndex();
    QListWidget::mousePressEvent(event);
}

void EntryList::mouseReleaseEvent(QMouseEvent* event)
{
    // The view would keep the lines selected for a drag that did not come.
    // Before the view's own handling, which then sees the selection changed
    // by this click and raises no second Click.
    const QPersistentModelIndex pressed = std::exchange(pressedInSelection_, {});
    if (pressed.isValid() && event->button() == Qt::LeftButton &&
        indexAt(event->position().toPoint()) == pressed)
        selectionModel()->setCurrentIndex(pressed, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    QListWidget::mouseReleaseEvent(event);
}

void EntryList::PlaceFootNotes()
{
    const int width = viewport()->width();
    std::vector<std::pair<QWidget*, int>> shown;
    int wanted = 0;
    for (QWidget* note : footNotes_)
    {
        if (note->isHidden())
            continue;
        const int height =
            note->hasHeightForWidth() ? note->heightForWidth(width) : note->sizeHint().height();
        shown.emplace_back(note, height);
        wanted += height;
    }
    // The lines keep at least half the list.
    const int room = std::min(wanted, contentsRect().height() / 2);
    SetFootRoom(room);
    const QRect lines = viewport()->geometry();
    int top = lines.bottom() + 1;
    const int end = top + room;
    for (const auto& [note, height] : shown)
    {
        const int fits = std::max(0, std::min(height, end - top));
        note->setGeometry(lines.left(), top, lines.width(), fits);
        top += fits;
    }
}

bool EntryList::viewportEvent(QEvent* event)
{
    // The lines' width changes when the scroll bar comes or goes.
    if (event->type() == QEvent::Resize &&
        std::any_of(footNotes_.begin(), footNotes_.end(),
                    [](const QWidget* note) { return note->isVisible(); }))
        PlaceFootNotes();
    return QListWidget::viewportEvent(event);
}

void EntryList::SetDropHandler(DropHandler handler)
{
    dropHandler_ = std::move(handler);
    setAcceptDrops(static_cast<bool>(dropHandler_.use));
}

void EntryList::SetDragsLines(bool drags)
{
    setDragEnabled(drags);
    setDefaultDropAction(Qt::CopyAction);
}

QStringList EntryList::mimeTypes() const
{
    // The view's own checks then let through what the drop handler decides on.
    return {QString::fromUtf8(kEntryMimeType), QStringLiteral("text/uri-list")};
}

void EntryList::startDrag(Qt::DropActions)
{
    std::vector<int> rows;
    QRect shown;
    for (const QListWidgetItem* item : selectedItems())
    {
        rows.push_back(row(item));
        shown |= visualItemRect(item);
    }
    // The press started a drag, not a click.
    pressedInSelection_ = QPersistentModelIndex();
    if (rows.empty())
        return;
    std::sort(rows.begin(), rows.end());
    if (dragTaker_)
    {
        dragTaker_(rows);
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(DragData(rows));
    drag->setPixmap(viewport()->grab(shown.intersected(viewport()->rect())));
    // A copy only: wherever the lines are dropped, nothing is taken away.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

QMimeData* EntryList::DragData(const std::vector<int>& rows) const
{
    return dragData_ ? dragData_(rows) : EntryDragData(*this, rows);
}

EntryList::DropUse EntryList::UseOf(const QDropEvent& event) const
{
    if (!dropHandler_.use || event.mimeData() == nullptr ||
        !(event.possibleActions() & Qt::CopyAction))
        return DropUse::Refuse;
    return dropHandler_.use(*event.mimeData());
}

void EntryList::dragEnterEvent(QDragEnterEvent* event)
{
    setDropIndicatorShown(UseOf(*event) == DropUse::AtGap);
    TakeDrag(*event, [this, event] { QListWidget::dragEnterEvent(event); });
}

void EntryList::dragMoveEvent(QDragMoveEvent* event)
{
    // The view scrolls near its edges and places the drop indicator.
    TakeDrag(*event, [this, event] { QListWidget::dragMoveEvent(event); });
}

void EntryList::TakeDrag(QDragMoveEvent& event, const std::function<void()>& viewsOwn)
{
    if (UseOf(event) == DropUse::Refuse)
    {
        event.ignore();
        return;
    }
    viewsOwn();
    event.setDropAction(Qt::CopyAction);
    event.accept();
}

void EntryList::dropEvent(QDropEvent* event)
{
    const DropUse use = UseOf(*event);
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (use == DropUse::Refuse)
    {
        event->ignore();
        return;
    }
    // Above the middle of a line is before it, below is after it; below
    // the lines is the end.
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    int gap = count();
    if (index.isValid())
        gap = at.y() < visualRect(index).center().y() ? index.row() : index.row() + 1;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    dropHandler_.drop(*event->mimeData(), gap);
}

ListWidgetBox::ListWidgetBox(QListWidget* widget, Lines lines)
    : QObject(widget), widget_(widget), viewport_(widget->viewport())
{
    widget_->setSelectionMode(lines == Lines::Several ? QAbstractItemView::ExtendedSelection
                                                      : QAbstractItemView::SingleSelection);
    widget_->setSortingEnabled(false);
    viewport_->installEventFilter(this);
    connect(widget_, &QListWidget::itemSelectionChanged, this, &ListWidgetBox::OnSelectionChanged);
    connect(widget_, &QListWidget::itemClicked, this, &ListWidgetBox::OnItemClicked);
}

void ListWidgetBox::Clear()
{
    quiet_ = true;
    widget_->clear();
    lines_.clear();
    // The view lays out its lines later, so it would keep the old scroll
    // position for the new ones: a fresh listing starts at its first line.
    widget_->scrollToTop();
    quiet_ = false;
}

void ListWidgetBox::AddItem(std::string_view line)
{
    quiet_ = true;
    widget_->addItem(FromCodePage(line));
    lines_.emplace_back(line);
    quiet_ = false;
}

int ListWidgetBox::ListIndex() const
{
    const QListWidgetItem* current = widget_->currentItem();
    if (current != nullptr && current->isSelected())
        return widget_->row(current);
    const std::vector<int> selected = SelectedIndices();
    return selected.empty() ? -1 : selected.front();
}

std::vector<int> ListWidgetBox::SelectedIndices() const
{
    std::vector<int> rows;
    for (const QListWidgetItem* item : widget_->selectedItems())
        rows.push_back(widget_->row(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ListWidgetBox::SetSelectedIndices(const std::vector<int>& lines, int current)
{
    quiet_ = true;
    const QAbstractItemModel& model = *widget_->model();
    QItemSelection selection;
    for (const int k : lines)
    {
        if (k >= 0 && k < ListCount())
            selection.select(model.index(k, 0), model.index(k, 0));
    }
    QItemSelectionModel& selected = *widget_->selectionModel();
    selected.setCurrentIndex(model.index(current, 0), QItemSelectionModel::NoUpdate);
    selected.select(selection, QItemSelectionModel::ClearAndSelect);
    if (QListWidgetItem* item = widget_->item(current))
        widget_->scrollToItem(item);
    quiet_ = false;
    RaiseClick();
}

void ListWidgetBox::SetListIndex(int index)
{
    quiet_ = true;
    if (index >= 0 && index < ListCount())
    {
        widget_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        widget_->scrollToItem(widget_->item(index));
    }
    else
    {
        widget_->clearSelection();
        widget_->setCurrentRow(-1);
    }
    quiet_ = false;
    RaiseClick();
}

int ListWidgetBox::ListCount() const
{
    return widget_->count();
}

std::string ListWidgetBox::Text() const
{
    const int index = ListIndex();
    return index >= 0 && index < static_cast<int>(lines_.size())
               ? lines_[static_cast<std::size_t>(index)]
               : std::string();
}

bool ListWidgetBox::eventFilter(QObject* watched, QEvent* event)
{
    // Seen before the view acts on the press, so a press that moves the
    // selection is told apart from a click on the line already selected.
    if (watched == viewport_ && event->type() == QEvent::MouseButtonPress)
    {
        pressChangedSelection_ = false;
        leftPress_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    }
    return QObject::eventFilter(watched, event);
}

void ListWidgetBox::RaiseClick()
{
    if (onClick_)
        onClick_();
}

void ListWidgetBox::OnSelectionChanged()
{
    if (quiet_)
        return;
    pressChangedSelection_ = true;
    RaiseClick();
}

void ListWidgetBox::OnItemClicked()
{
    // Only the left button clicks a line.
    if (!leftPress_)
        return;
    if (pressChangedSelection_)
    {
        pressChangedSelection_ = false;
        return;
    }
    RaiseClick();
}

void LabelCaption::SetCaption(std::string_view text)
{
    caption_ = text;
    QString whole = FromCodePage(text);
    whole.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The window's font fits every destination up to twice the image's
    // size; past that a line is cut short and the whole text is offered as
    // the tooltip and to a screen reader.
    const QFontMetrics metrics(widget_->font());
    const int room = widget_->contentsRect().width();
    QStringList lines = whole.split(QLatin1Char('\n'));
    bool cut = false;
    for (QString& line : lines)
    {
        if (metrics.horizontalAdvance(line) <= room)
            continue;
        line = metrics.elidedText(line, Qt::ElideRight, room);
        cut = true;
    }
    widget_->setText(lines.join(QLatin1Char('\n')));
    widget_->setToolTip(cut ? whole : QString());
    widget_->setAccessibleName(cut ? whole : QString());
}

std::string LineEditPath::Text() const
{
    // The toolkit's own editing (Delete, the box's menu) may have changed it.
    const QString text = widget_->text();
    return text == shown_ ? path_ : text.toStdString();
}

void LineEditPath::SetText(std::string_view text)
{
    path_ = text;
    shown_ = QString::fromStdString(ShownName(text));
    widget_->setText(shown_);
}

RefuseTyping::RefuseTyping(QLineEdit* widget) : QObject(widget)
{
    widget->installEventFilter(this);
}

bool RefuseTyping::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
    {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key())
        {
        case Qt::Key_Backspace:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        case Qt::Key_Delete:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return QObject::eventFilter(watched, event);
        default:
            break;
        }
        // Ctrl with a letter carries its control character, or on some
        // platforms only the letter: refused either way.
        const bool ctrlLetter = (key->modifiers() & Qt::ControlModifier) &&
                                key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z;
        if (!key->text().isEmpty() || ctrlLetter)
            return true;
    }
    else if (event->type() == QEvent::InputMethod)
    {
        if (!static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
            return true;
    }
    return QObject::eventFilter(watched, event);
}

namespace
{

// An icon made by the style the first time it is drawn or measured.
class LaterIconEngine : public QIconEngine
{
  public:
    explicit LaterIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    // Asked as the button takes the icon; answering it makes nothing.
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new LaterIconEngine(*this); }

  private:
    const QIcon& Icon()
    {
        if (!made_)
        {
            icon_ = make_();
            made_ = true;
        }
        return icon_;
    }

    std::function<QIcon()> make_;
    QIcon icon_;
    bool made_ = false;
};

class LaterMenuIcon : public QProxyStyle
{
  public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override
    {
        if (icon != SP_ToolBarHorizontalExtensionButton)
            return QProxyStyle::standardIcon(icon, option, widget);
        // Neither the option nor the widget may outlive this call; the
        // icon's direction follows the application's.
        return QIcon(new LaterIconEngine(
            [this, icon] { return baseStyle()->standardIcon(icon, nullptr, nullptr); }));
    }
};

} // namespace

QStyle* LaterMenuIconStyle(QStyle* style)
{
    return new LaterMenuIcon(style);
}

} // namespace tarnwick
