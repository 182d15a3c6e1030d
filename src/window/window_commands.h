// The window's commands in one table: the menu bar, the entry lists'
// context menus and the keys all take their items from it, so a key shown
// beside an item is the key that runs it.
#pragma once

#include "window/entry_menus.h"

#include <QKeyCombination>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QListWidget;
class QMenuBar;
class QWidget;

namespace tarnwick
{

// Where a command's key works; a control is given the place it stands for.
enum class KeyPlace
{
    Window,      // in every control of the window
    Lists,       // in either entry list, on that list's lines; the Source list
    Destination, // in the Destination's entry list
};

// One command. A list-bound command acts on the list it is given: the one
// whose context menu or key ran it, else the entry list last in use.
struct WindowCommand
{
    const char* name = nullptr; // the actions' object name
    // The item's text, '&' before its mnemonic; given the list.
    std::function<QString(QListWidget* list)> text;
    std::vector<QKeyCombination> keys; // the first is shown
    KeyPlace place = KeyPlace::Window;
    std::function<bool(QListWidget* list)> enabled; // none: always
    std::function<void(QListWidget* list)> run;
};

// A menu of the menu bar, or a context menu: command names in order, a
// null name for a separator.
struct MenuLayout
{
    const char* title; // '&' before its mnemonic; "" for a context menu
    const char* name;  // the menu's object name
    std::vector<const char*> items;
};

class CommandTable : public QObject
{
    Q_OBJECT

  public:
    CommandTable(QObject* parent, std::function<QListWidget*()> currentList);

    void Add(WindowCommand command);
    const WindowCommand* Find(const char* name) const;
    // The command that the key runs in a control of place; null for none.
    const WindowCommand* ForKey(QKeyCombination key, KeyPlace place) const;

    // A menu bar of the menus, each item's state taken as its menu opens.
    QMenuBar* MakeMenuBar(QWidget* parent, const std::vector<MenuLayout>& menus);
    // The context menu's items for list, as they stand now.
    std::vector<MenuItem> Items(const MenuLayout& menu, QListWidget* list) const;
    // Runs the table's keys in widget: those of place Window, and for an
    // entry list also those of its place.
    void HandleKeys(QWidget* widget, KeyPlace place);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::vector<WindowCommand> commands_;
    std::function<QListWidget*()> currentList_;
    std::vector<std::pair<QObject*, KeyPlace>> keyed_;
};

} // namespace tarnwick
