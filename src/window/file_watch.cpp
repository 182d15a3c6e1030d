#include "window/file_watch.h"

#include "io/paths.h"
#include "window/widget_adapters.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <algorithm>

namespace tarnwick
{

namespace
{

// A file's folder as the watcher names it: without its last separator, but
// for the root's.
std::string FolderPath(const std::string& path)
{
    std::string folder = FolderOf(path);
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == kPathSeparator))
        folder.pop_back();
    return folder.empty() ? "." : folder;
}

// A command is still running in a dialog, a menu is open or a drag under way.
bool Busy()
{
    return QApplication::activeModalWidget() != nullptr ||
           QApplication::activePopupWidget() != nullptr ||
           QGuiApplication::mouseButtons() != Qt::NoButton;
}

} // namespace

FileWatch::FileWatch(std::function<void(Pane)> onChange, QObject* parent)
    : QObject(parent), onChange_(std::move(onChange))
{
    for (std::size_t p = 0; p < timers_.size(); ++p)
    {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(kSettleMilliseconds);
        connect(timer, &QTimer::timeout, this, [this, p] { Settled(static_cast<Pane>(p)); });
        timers_[p] = timer;
    }
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FileWatch::Changed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FileWatch::Changed);
}

void FileWatch::Watch(Pane pane, const std::string& path)
{
    Watched& watched = watched_[static_cast<std::size_t>(pane)];
    watched = path.empty() ? Watched{} : Watched{path, FolderPath(path), {}, {}};
    Rewatch(pane);
}

void FileWatch::Changed(const QString& path)
{
    for (std::size_t p = 0; p < watched_.size(); ++p)
    {
        const Watched& watched = watched_[p];
        if (watched.file.empty() || (path != watched.fileName && path != watched.folderName))
            continue;
        // Not started again by each change: a file written without a pause
        // is still read once in every interval.
        if (!timers_[p]->isActive())
            timers_[p]->start();
    }
}

void FileWatch::Settled(Pane pane)
{
    if (Busy())
    {
        timers_[static_cast<std::size_t>(pane)]->start();
        return;
    }
    Rewatch(pane);
    onChange_(pane);
}

void FileWatch::Rewatch(Pane renewed)
{
    // A file replaced by a rename is another file under the same name: the
    // watch on the renewed pane's file follows the name. Every other watch
    // stays, since one removed and added again loses what it was about to
    // tell, such as the rename of a save over a file another pane shows.
    const std::string& renewedFile = watched_[static_cast<std::size_t>(renewed)].file;
    std::erase_if(held_,
                  [&](const auto& held)
                  {
                      return held.first == renewedFile ||
                             std::none_of(watched_.begin(), watched_.end(),
                                          [&](const Watched& w) {
                                              return held.first == w.file || held.first == w.folder;
                                          });
                  });
    QStringList wanted;
    for (Watched& watched : watched_)
    {
        watched.fileName = WatchedName(watched.file);
        watched.folderName = WatchedName(watched.folder);
        for (const QString& path : {watched.fileName, watched.folderName})
        {
            if (!path.isEmpty() && !wanted.contains(path) && QFileInfo::exists(path))
                wanted.append(path);
        }
    }
    const QString renewedName = watched_[static_cast<std::size_t>(renewed)].fileName;
    QStringList old;
    for (const QString& path : watcher_.files() + watcher_.directories())
    {
        if (!wanted.contains(path) || path == renewedName)
            old.append(path);
    }
    if (!old.isEmpty())
        watcher_.removePaths(old);
    const QStringList kept = watcher_.files() + watcher_.directories();
    QStringList added;
    for (const QString& path : wanted)
    {
        if (!kept.contains(path))
            added.append(path);
    }
    if (!added.isEmpty())
        watcher_.addPaths(added);
}

QString FileWatch::WatchedName(const std::string& path)
{
    if (path.empty())
        return {};
    const QByteArray bytes = QByteArray::fromStdString(path);
    QString text = QFile::decodeName(bytes);
    // Decoded with replacement characters, the name would be another file's.
    if (QFile::encodeName(text) == bytes)
        return text;
    auto it = held_.find(path);
    if (it == held_.end())
        it = held_.emplace(path, HeldPath(path)).first;
    if (it->second.name().empty())
        return text; // not there now: its folder's watch tells when it is
    return QString::fromStdString(it->second.name());
}

PaneNotice::PaneNotice(EntryList* list)
    : QObject(list), list_(list), label_(new QLabel(list)), timer_(new QTimer(this))
{
    label_->setObjectName(list->objectName() + QStringLiteral("Notice"));
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setAutoFillBackground(true);
    label_->setBackgroundRole(QPalette::ToolTipBase);
    label_->setForegroundRole(QPalette::ToolTipText);
    label_->setFrameStyle(QFrame::Box | QFrame::Plain);
    label_->setMargin(1);
    label_->setFocusPolicy(Qt::NoFocus);
    label_->hide();
    timer_->setSingleShot(true);
    timer_->setInterval(kNoticeMilliseconds);
    connect(timer_, &QTimer::timeout, this, &PaneNotice::Hide);
    list->AddFootNote(label_);
}

void PaneNotice::Show(const std::string& text, bool lasting)
{
    const QString shown = QString::fromStdString(text);
    label_->setText(shown);
    // Read out with the list, since the note takes no focus.
    list_->setAccessibleDescription(shown);
    label_->show();
    label_->raise();
    list_->PlaceFootNotes();
    if (lasting)
        timer_->stop();
    else
        timer_->start();
}

void PaneNotice::Hide()
{
    timer_->stop();
    label_->hide();
    list_->PlaceFootNotes();
    label_->clear();
    list_->setAccessibleDescription({});
}

QString PaneNotice::Text() const
{
    return label_->isVisible() ? label_->text() : QString();
}

} // namespace tarnwick
