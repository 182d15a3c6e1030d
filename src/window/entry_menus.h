// The entry lists' context menus, opened by the right mouse button, the Menu
// key and Shift+F10, and the dialogs of their export and import.
#pragma once

#include "window/entry_commands.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QListWidget;
class QMenu;
class QPoint;
class QWidget;

namespace tarnwick
{

// One item of a menu; a null text is a separator. The key is the one that
// runs the command on the list without the menu, shown beside the item.
struct MenuItem
{
    QString text;               // '&' before its mnemonic
    const char* name = nullptr; // the action's object name
    QKeySequence key;
    bool enabled = true;
    std::function<void()> run;
};

// Gives a list its context menu; items says what it holds at the moment it
// opens. A chosen item runs once the menu has closed.
class EntryMenu : public QObject
{
    Q_OBJECT

  public:
    EntryMenu(QListWidget* list, std::function<std::vector<MenuItem>()> items);

    // Opens the menu at a point of the screen; the menu closes itself.
    QMenu* Open(const QPoint& global);
    // Opens it under the selected line, or at the list's top when none is.
    QMenu* OpenByKeyboard();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QListWidget* list_;
    std::function<std::vector<MenuItem>()> items_;
};

// Qt's own dialogs, as the open-file dialog of the file commands.
class QtEntryFileDialog : public EntryFileDialog
{
  public:
    explicit QtEntryFileDialog(QWidget* parent) : parent_(parent) {}
    std::string SaveFile(const FileDialogRequest& request) override;
    std::vector<std::string> OpenFiles(const FileDialogRequest& request) override;
    std::string Folder(const FileDialogRequest& request) override;

  private:
    QWidget* parent_;
};

} // namespace tarnwick
