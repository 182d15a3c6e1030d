#include "window/drag_drop.h"

#include "image/block_file.h"
#include "io/paths.h"
#include "window/local_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace tarnwick
{

namespace
{

QString EntryType()
{
    return QString::fromUtf8(kEntryMimeType);
}

// Names the process and the list, so that a drag from another window of
// the program, or another copy of it, is told apart.
QByteArray ListIdentity(const QListWidget& list)
{
    return QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
           QByteArray::number(reinterpret_cast<quintptr>(&list), 16);
}

// The file's name as the file system has it. The address carries its bytes
// escaped, also those of a name that is not UTF-8, which the decoded text
// would lose.
std::string LocalPath(const QUrl& url)
{
#ifndef _WIN32
    // Decoded to raw bytes, so "%E9" becomes the single byte E9 even though that alone is not
    // UTF-8. A URL with a host goes through toLocalFile instead.
    if (url.host().isEmpty())
        return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
            .toStdString();
#endif
    return ProgramPath(url.toLocalFile());
}

} // namespace

QMimeData* EntryDragData(const QListWidget& from, const std::vector<int>& rows)
{
    QByteArray lines;
    for (const int row : rows)
        lines += (lines.isEmpty() ? "" : ",") + QByteArray::number(row);
    auto* data = new QMimeData;
    data->setData(EntryType(), ListIdentity(from) + ' ' + lines);
    return data;
}

QMimeData* EntryDragData(const QListWidget& from, int row)
{
    return EntryDragData(from, std::vector<int>{row});
}

QMimeData* EntryDragData(const QListWidget& from, const std::vector<int>& rows,
                         const std::vector<std::string>& blockFiles)
{
    QMimeData* data = EntryDragData(from, rows);
    QList<QUrl> urls;
    for (const std::string& file : blockFiles)
    {
        if (!file.empty())
            urls.append(QUrl::fromLocalFile(QtPath(file)));
    }
    if (!urls.isEmpty())
        data->setUrls(urls);
    return data;
}

bool IsEntryDrag(const QMimeData& data)
{
    return data.hasFormat(EntryType());
}

std::optional<std::vector<int>> DraggedLines(const QMimeData& data, const QListWidget& from)
{
    if (!data.hasFormat(EntryType()))
        return std::nullopt;
    const QByteArray payload = data.data(EntryType());
    // The closing space ends the address, so that one ending in "7f" does not match a payload
    // whose address goes on as "7f0".
    const QByteArray identity = ListIdentity(from) + ' ';
    if (!payload.startsWith(identity))
        return std::nullopt;
    std::vector<int> rows;
    for (const QByteArray& line : payload.mid(identity.size()).split(','))
    {
        bool ok = false;
        const int row = line.toInt(&ok);
        // Numbers must be in range and strictly rising: with 5 lines "1,3" gives {1, 3}, while
        // "3,1", "2,2" and "5" are refused whole. An empty number list splits into one empty part,
        // which is no number either.
        if (!ok || row < 0 || row >= from.count() || (!rows.empty() && row <= rows.back()))
            return std::nullopt;
        rows.push_back(row);
    }
    return rows;
}

std::optional<DroppedFiles> FilesOf(const QMimeData& data)
{
    if (!data.hasUrls() || data.urls().isEmpty())
        return std::nullopt;
    DroppedFiles dropped;
    for (const QUrl& url : data.urls())
    {
        if (url.isLocalFile())
            dropped.files.push_back(LocalPath(url));
        else
            dropped.notLocal.push_back(url.toDisplayString().toStdString());
    }
    return dropped;
}

struct DragFolder::Folder
{
    // QTemporaryDir removes the folder and its contents when destroyed, so the files last as long
    // as the DragFolder.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/tarnwick-drag-XXXXXX")};
};

DragFolder::DragFolder() : folder_(std::make_unique<Folder>()) {}

// Defined here, where Folder is complete, as unique_ptr needs to delete it.
DragFolder::~DragFolder() = default;

std::vector<std::string> DragFolder::Write(const std::vector<Entry>& entries)
{
    std::vector<std::string> files(entries.size());
    if (!folder_->dir.isValid())
        return files;
    const QString sub = folder_->dir.filePath(QString::number(++drags_));
    if (!QDir().mkdir(sub))
        return files;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const std::string path = ProgramPath(sub) + kPathSeparator + entries[i].name;
        // The drag's own temporary folder, no file of the user's.
        if (WriteBlockFile(path, *entries[i].entry, RealFileSystem()).ok())
            files[i] = path;
    }
    return files;
}

// The widget is the parent, so Qt deletes the filter along with it.
FileDropFilter::FileDropFilter(QWidget* widget, std::function<void(const DroppedFiles&)> onFiles)
    : QObject(widget), onFiles_(std::move(onFiles))
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type())
    {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    {
        // Qt's drag enter and move events derive from QDropEvent, so one cast serves all three.
        auto* drop = static_cast<QDropEvent*>(event);
        // A line dragged out of an entry list offers its block file too,
        // which is no image to open.
        std::optional<DroppedFiles> files;
        if (!IsEntryDrag(*drop->mimeData()))
            files = FilesOf(*drop->mimeData());
        // Taken as a copy, so that the file manager never removes the file.
        if (!files || !(drop->possibleActions() & Qt::CopyAction))
        {
            drop->ignore();
            // True even for a refusal: the event stops here and the widget's own drop handling
            // never sees it.
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (event->type() == QEvent::Drop)
            onFiles_(*files);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace tarnwick
