// Keeping up with the files the panes show: a watch on them that tells of
// outside changes, and the note a pane shows of what it did about one.
#pragma once

#include "image/slot_table.h"
#include "io/held_path.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <string>

class QLabel;
class QTimer;

namespace tarnwick
{

class EntryList;

// How long changes that come close together are gathered into one.
inline constexpr int kSettleMilliseconds = 200;

// Watches the file each pane was read from, and the folder it lies in, so
// that a file replaced by a rename, deleted or made again is seen as well as
// one written in place. Changes are told at most once per pane every
// kSettleMilliseconds, the last state included, and never while a dialog,
// a menu or a drag is open: the command that opened it runs on first.
class FileWatch : public QObject
{
    Q_OBJECT

  public:
    FileWatch(std::function<void(Pane)> onChange, QObject* parent);

    // The file the pane now stands for; "" for none.
    void Watch(Pane pane, const std::string& path);

  private:
    struct Watched
    {
        std::string file; // as the system names it; "" for none
        std::string folder;
        QString fileName; // as the watcher was given it
        QString folderName;
    };
    void Changed(const QString& path);
    void Settled(Pane pane);
    void Rewatch(Pane renewed);
    QString WatchedName(const std::string& path);

    QFileSystemWatcher watcher_;
    std::array<Watched, 2> watched_{};
    // The watcher takes names as text: a name that is not UTF-8 is watched
    // through a hold on its file.
    std::map<std::string, HeldPath> held_;
    std::array<QTimer*, 2> timers_{};
    std::function<void(Pane)> onChange_;
};

// A note at the foot of an entry list, inside the list's own box so that
// the window's layout stays as it is; the lines make room for it, so none
// is hidden. A passing note goes after a few seconds, a lasting one when it
// is hidden.
class PaneNotice : public QObject
{
    Q_OBJECT

  public:
    explicit PaneNotice(EntryList* list);

    void Show(const std::string& text, bool lasting);
    void Hide();
    // The text shown, "" when none.
    QString Text() const;

  private:
    EntryList* list_;
    QLabel* label_;
    QTimer* timer_;
};

// How long a passing note stays.
inline constexpr int kNoticeMilliseconds = 6000;

} // namespace tarnwick
