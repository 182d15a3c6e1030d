// The control interfaces backed by widgets. List and label texts arrive as
// Windows-1252 bytes and are shown as Unicode; paths are the system's bytes.
#pragma once

#include "window/controls.h"
#include "window/file_commands.h"

#include <QListWidget>
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QStyle;
class QWidget;

namespace tarnwick
{

// A list box: once a line is selected the user can move the selection but
// not take it away (no Ctrl+click or Ctrl+Space on the last selected line,
// no click on the empty space below the lines), and only the left button
// selects. Where it takes several lines, Shift and Ctrl with a click or an
// arrow key and Ctrl+A select them as usual.
//
// Its lines can be dragged, as a copy only, when it is given drags; it takes
// the drops that its drop handler accepts, and nothing when it has none.
class EntryList : public QListWidget
{
  public:
    using QListWidget::QListWidget;

    // What a drop would do with the data.
    enum class DropUse
    {
        Refuse,
        WholeList, // the drop is for the list as a whole
        AtGap,     // where it lands between the lines matters
    };
    struct DropHandler
    {
        std::function<DropUse(const QMimeData& data)> use;
        // gap: the line it was dropped before, the line count for the end.
        std::function<void(const QMimeData& data, int gap)> drop;
    };
    void SetDropHandler(DropHandler handler);
    void SetDragsLines(bool drags);
    // What a drag of line row carries; without a maker, the line alone.
    void SetDragData(std::function<QMimeData*(const std::vector<int>& rows)> make)
    {
        dragData_ = std::move(make);
    }
    // Room kept free below the lines, for a note; 0 for none.
    void SetFootRoom(int height) { setViewportMargins(0, 0, 0, height); }
    // Notes the list keeps below its lines, within its frame, each as tall
    // as its text needs at the lines' width while it is shown, stacked in
    // the order added so that two shown at once never cover each other.
    void AddFootNote(QWidget* note) { footNotes_.push_back(note); }
    void PlaceFootNotes();
    QMimeData* DragData(int row) const { return DragData(std::vector<int>{row}); }
    QMimeData* DragData(const std::vector<int>& rows) const;
    // Takes a drag's lines in place of the system's drag, for a test.
    void SetDragTaker(std::function<void(const std::vector<int>& rows)> take)
    {
        dragTaker_ = std::move(take);
    }

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    QStringList mimeTypes() const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    DropUse UseOf(const QDropEvent& event) const;
    // Takes a drag the handler accepts as a copy, after the view's own handling.
    void TakeDrag(QDragMoveEvent& event, const std::function<void()>& viewsOwn);

    DropHandler dropHandler_;
    std::function<QMimeData*(const std::vector<int>& rows)> dragData_;
    std::function<void(const std::vector<int>& rows)> dragTaker_;
    // A plain press on a line of several selected: kept for a drag, and
    // made the only selected line if the button comes up without one.
    QPersistentModelIndex pressedInSelection_;
    std::vector<QWidget*> footNotes_;
};

// A list whose Click is raised once per user click on a line, per change of
// the selection by the keyboard, and per SetListIndex. It takes one line, or
// several when told so.
class ListWidgetBox : public QObject, public ListBox
{
    Q_OBJECT

  public:
    enum class Lines
    {
        One,
        Several,
    };
    explicit ListWidgetBox(QListWidget* widget, Lines lines = Lines::One);

    void SetOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }

    void Clear() override;
    void AddItem(std::string_view line) override;
    int ListIndex() const override;
    void SetListIndex(int index) override;
    int ListCount() const override;
    std::string Text() const override;
    std::vector<int> SelectedIndices() const override;
    void SetSelectedIndices(const std::vector<int>& lines, int current) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void RaiseClick();
    void OnSelectionChanged();
    void OnItemClicked();

    QListWidget* widget_;
    QWidget* viewport_; // kept, since the filter still sees it while the list is torn down
    std::vector<std::string> lines_; // as added, so Text gives the bytes back
    std::function<void()> onClick_;
    bool quiet_ = false;                 // the code is changing the selection
    bool pressChangedSelection_ = false; // the click that follows is no news
    bool leftPress_ = true;              // the last press on a line was the left button
};

class LabelCaption : public Label
{
  public:
    explicit LabelCaption(QLabel* widget) : widget_(widget) {}
    void SetCaption(std::string_view text) override;
    std::string Caption() const override { return caption_; }

  private:
    QLabel* widget_;
    std::string caption_;
};

// Shows the path as the command line names files, so that a name which is
// not UTF-8 is shown escaped, and gives back the path's own bytes.
class LineEditPath : public PathBox
{
  public:
    explicit LineEditPath(QLineEdit* widget) : widget_(widget) {}
    std::string Text() const override;
    void SetText(std::string_view text) override;

  private:
    QLineEdit* widget_;
    std::string path_;
    QString shown_;
};

// Makes a line edit refuse every typed character: printable ones, Backspace,
// Enter and the controls that Ctrl with a letter gives. Keys that deliver no
// character (arrows, Delete, Tab) and the context menu keep working.
class RefuseTyping : public QObject
{
    Q_OBJECT

  public:
    explicit RefuseTyping(QLineEdit* widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The style given, but for the icon of a menu bar's overflow button, which
// it reads from the style only when the button is first drawn or measured:
// made at once, as every menu bar makes it, the icon loads every image-format
// plugin before the window's first frame. The button shows only when the
// menus do not fit the bar. Takes the style given over.
QStyle* LaterMenuIconStyle(QStyle* style);

} // namespace tarnwick
