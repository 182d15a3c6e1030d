// What the window takes by drag and drop: image files from a file manager,
// and its own entry lines, dragged between and within the entry lists.
#pragma once

#include <QObject>

#include "image/slot_table.h"

#include <functional>
#include <memory>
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

// The data of lines rows of list, dragged from this window.
QMimeData* EntryDragData(const QListWidget& from, const std::vector<int>& rows);
QMimeData* EntryDragData(const QListWidget& from, int row);

// The same, also offering the block files, so that a file manager takes the
// entries as files; those that are empty are not offered.
QMimeData* EntryDragData(const QListWidget& from, const std::vector<int>& rows,
                         const std::vector<std::string>& blockFiles);

// Whether data is a line dragged from an entry list of this program: never
// a file to open, whatever files it also offers.
bool IsEntryDrag(const QMimeData& data);

// The lines, in list order, that data carries from list `from` of this very
// window; nullopt when it carries none, another list's, or another program's.
std::optional<std::vector<int>> DraggedLines(const QMimeData& data, const QListWidget& from);

struct DroppedFiles
{
    std::vector<std::string> files;    // local paths, as the file system names them
    std::vector<std::string> notLocal; // addresses of anything else
};

// The files a drop names; nullopt when it names none.
std::optional<DroppedFiles> FilesOf(const QMimeData& data);

// The folder of the block files written for drags out of the window, kept
// while the window lives, so that a file manager can still copy one after
// the drag has ended. Each drag's files go in a folder of their own.
class DragFolder
{
  public:
    DragFolder();
    ~DragFolder();
    DragFolder(const DragFolder&) = delete;
    DragFolder& operator=(const DragFolder&) = delete;

    struct Entry
    {
        const SlotRecord* entry;
        std::string name; // each one's own
    };
    // Writes each entry as the block file of its name, all in the drag's
    // folder; "" for each that could not be written.
    std::vector<std::string> Write(const std::vector<Entry>& entries);

  private:
    struct Folder;
    std::unique_ptr<Folder> folder_;
    int drags_ = 0;
};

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
