/*
 * Resolves command names for menus, and key presses for filtered widgets, to entries in one
 * vector, then runs the entry found on a list widget. Find serves the menus and ForKey serves the
 * event filter. Menu bar actions keep pointers into that vector, so Add must not be called after
 * MakeMenuBar. A menu bar item runs its command from a zero timer, while keys and context menu
 * items call it directly. The menu bar, and keys pressed outside a list widget, ask currentList_
 * which list to act on.
 */
#include "window/window_commands.h"

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <cstring>

namespace tarnwick
{

namespace
{

bool Enabled(const WindowCommand& command, QListWidget* list)
{
    // The emptiness test has to come first, since calling an empty std::function throws.
    return !command.enabled || command.enabled(list);
}

// Runs once the menu is gone, so that a dialog it opens takes the focus.
void RunLater(QObject* context, const WindowCommand& command, QListWidget* list)
{
    // The function is copied, so the call does not depend on the command reference. Qt drops the
    // call if context is destroyed first; list is a plain pointer and must still exist then.
    QTimer::singleShot(0, context, [run = command.run, list] { run(list); });
}

} // namespace

CommandTable::CommandTable(QObject* parent, std::function<QListWidget*()> currentList)
    : QObject(parent), currentList_(std::move(currentList))
{
}

void CommandTable::Add(WindowCommand command)
{
    // Growing the vector can move its elements, which invalidates pointers handed out earlier by
    // Find and ForKey.
    commands_.push_back(std::move(command));
}

const WindowCommand* CommandTable::Find(const char* name) const
{
    for (const WindowCommand& command : commands_)
    {
        // Compares the characters, not the pointers, so neither name may be null. Of two commands
        // with one name, the first added is found.
        if (std::strcmp(command.name, name) == 0)
            return &command;
    }
    return nullptr;
}

const WindowCommand* CommandTable::ForKey(QKeyCombination key, KeyPlace place) const
{
    for (const WindowCommand& command : commands_)
    {
        // A control at Destination gets the keys of all three places, one at Lists those of Window
        // and Lists, and one at Window those of Window alone.
        const bool works = command.place == KeyPlace::Window || command.place == place ||
                           (command.place == KeyPlace::Lists && place == KeyPlace::Destination);
        if (!works)
            continue;
        for (const QKeyCombination k : command.keys)
        {
            if (k == key)
                return &command;
        }
    }
    return nullptr;
}

QMenuBar* CommandTable::MakeMenuBar(QWidget* parent, const std::vector<MenuLayout>& menus)
{
    auto* bar = new QMenuBar(parent);
    bar->setObjectName(QStringLiteral("menuBar"));
    for (const MenuLayout& layout : menus)
    {
        QMenu* menu = bar->addMenu(QString::fromUtf8(layout.title));
        menu->setObjectName(QString::fromUtf8(layout.name));
        std::vector<std::pair<QAction*, const WindowCommand*>> actions;
        for (const char* name : layout.items)
        {
            if (name == nullptr)
            {
                menu->addSeparator();
                continue;
            }
            const WindowCommand* command = Find(name);
            // An unknown name leaves no trace in the menu bar, whereas Items gives an empty entry
            // for it.
            if (command == nullptr)
                continue;
            // No list is known yet, so text must accept null; the text for the real list is set
            // when the menu opens.
            QAction* action = menu->addAction(command->text(nullptr));
            action->setObjectName(QString::fromUtf8(command->name));
            if (!command->keys.empty())
                action->setShortcut(QKeySequence(command->keys.front()));
            // Only shown: the table's key handler runs the command, where
            // its place says.
            action->setShortcutContext(Qt::WidgetShortcut);
            // The current list is asked for when the item is triggered, before the timer is
            // started.
            connect(action, &QAction::triggered, this,
                    [this, command] { RunLater(this, *command, currentList_()); });
            actions.emplace_back(action, command);
        }
        connect(menu, &QMenu::aboutToShow, this,
                [this, actions]
                {
                    QListWidget* list = currentList_();
                    for (const auto& [action, command] : actions)
                    {
                        action->setText(command->text(list));
                        action->setEnabled(Enabled(*command, list));
                    }
                });
    }
    return bar;
}

std::vector<MenuItem> CommandTable::Items(const MenuLayout& menu, QListWidget* list) const
{
    std::vector<MenuItem> items;
    for (const char* name : menu.items)
    {
        const WindowCommand* command = name != nullptr ? Find(name) : nullptr;
        if (command == nullptr)
        {
            // A null name and an unknown one both give a default item, so the result has one entry
            // per name in the layout.
            items.push_back({});
            continue;
        }
        items.push_back(
            {command->text(list), command->name,
             command->keys.empty() ? QKeySequence() : QKeySequence(command->keys.front()),
             Enabled(*command, list), [run = command->run, list] { run(list); }});
    }
    return items;
}

void CommandTable::HandleKeys(QWidget* widget, KeyPlace place)
{
    widget->installEventFilter(this);
    keyed_.emplace_back(widget, place);
}

bool CommandTable::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    KeyPlace place = KeyPlace::Window;
    for (const auto& [object, where] : keyed_)
    {
        // The loop does not stop at a match, so a widget registered twice has the place given
        // last.
        if (object == watched)
            place = where;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys from the keypad count the same.
    const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier,
                                  static_cast<Qt::Key>(key->key()));
    const WindowCommand* command = ForKey(pressed, place);
    if (command == nullptr)
        return QObject::eventFilter(watched, event);
    QListWidget* list = qobject_cast<QListWidget*>(watched);
    if (list == nullptr)
        list = currentList_();
    if (Enabled(*command, list))
        command->run(list);
    // The key is consumed even when the command is disabled, so the widget does not act on it in
    // its own way.
    return true;
}

} // namespace tarnwick
