#include "window/drag_drop.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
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

} // namespace

QMimeData* EntryDragData(const QListWidget& from, int row)
{
    auto* data = new QMimeData;
    data->setData(EntryType(), ListIdentity(from) + ' ' + QByteArray::number(row));
    return data;
}

std::optional<int> DraggedLine(const QMimeData& data, const QListWidget& from)
{
    if (!data.hasFormat(EntryType()))
        return std::nullopt;
    const QByteArray payload = data.data(EntryType());
    const QByteArray identity = ListIdentity(from) + ' ';
    if (!payload.startsWith(identity))
        return std::nullopt;
    bool ok = false;
    const int row = payload.mid(identity.size()).toInt(&ok);
    if (!ok || row < 0 || row >= from.count())
        return std::nullopt;
    return row;
}

std::optional<DroppedFiles> FilesOf(const QMimeData& data)
{
    if (!data.hasUrls() || data.urls().isEmpty())
        return std::nullopt;
    DroppedFiles dropped;
    for (const QUrl& url : data.urls())
    {
        if (url.isLocalFile())
            dropped.files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        else
            dropped.notLocal.push_back(url.toDisplayString().toStdString());
    }
    return dropped;
}

int MoveTarget(int from, int gap)
{
    return gap > from ? gap - 1 : gap;
}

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
        auto* drop = static_cast<QDropEvent*>(event);
        const std::optional<DroppedFiles> files = FilesOf(*drop->mimeData());
        // Taken as a copy, so that the file manager never removes the file.
        if (!files || !(drop->possibleActions() & Qt::CopyAction))
        {
            drop->ignore();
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
