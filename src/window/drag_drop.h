// What the window takes by drag and drop: image files from a file manager,
// and its own entry lines, dragged between and within the entry lists.
#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QMimeData;
class QWidget;

namespace tarnwick
{

// A line dragged from an entry list. Only this program knows the format, so
// no other program can take, and so lose, anything dragged out of the window.
inline constexpr const char* kEntryMimeType = "application/x-tarnwick-entry";

// The data of line row of list, dragged from this window.
QMimeData* EntryDragData(const QListWidget& from, int row);

// The line that data carries from list `from` of this very window; nullopt
// when it carries none, another list's, or one from another program.
std::optional<int> DraggedLine(const QMimeData& data, const QListWidget& from);

struct DroppedFiles
{
    std::vector<std::string> files;    // local paths, as the file system names them
    std::vector<std::string> notLocal; // addresses of anything else
};

// The files a drop names; nullopt when it names none.
std::optional<DroppedFiles> FilesOf(const QMimeData& data);

// The line where a line leaving `from` ends up when it is dropped into the
// gap before line gap (the line count for the end).
int MoveTarget(int from, int gap);

// Makes a path box take dropped files, handed on to onFiles, and refuse
// every other drop, text included, which would otherwise change the path.
class FileDropFilter : public QObject
{
    Q_OBJECT

  public:
    FileDropFilter(QWidget* widget, std::function<void(const DroppedFiles&)> onFiles);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void(const DroppedFiles&)> onFiles_;
};

} // namespace tarnwick
