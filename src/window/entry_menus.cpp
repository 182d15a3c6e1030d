/*
 * Turns right clicks, the Menu key and Shift+F10 on an entry list into a popup menu, and asks for
 * block file paths and folders in modal dialogs. The event filter leads each of these to Open,
 * directly or through OpenByKeyboard, which finds the spot first. Open asks for the items afresh
 * and ties each one's command to its action. The dialogs share no state with the menu: each call
 * builds one from the request, runs it and returns the choice, empty when cancelled.
 */
#include "window/entry_menus.h"

#include "window/dialog_filter.h"
#include "window/local_path.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QTimer>

namespace tarnwick
{

namespace
{

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The dialog both commands start from.
void Prepare(QFileDialog& dialog, const FileDialogRequest& request)
{
    dialog.setWindowTitle(FromUtf8(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The joined text is split again because Qt takes the filters as a list: "Block Files
    // (*.blk)|*.blk|All Files (*.*)|*.*" gives "Block Files (*.blk)" and "All Files (*)".
    dialog.setNameFilters(FromUtf8(ToQtFilter(request.filter)).split(QStringLiteral(";;")));
    if (!request.initialDir.empty())
        dialog.setDirectory(FromUtf8(request.initialDir));
    dialog.selectFile(FromUtf8(request.fileName));
}

} // namespace

EntryMenu::EntryMenu(QListWidget* list, std::function<std::vector<MenuItem>()> items)
    : QObject(list), list_(list), items_(std::move(items))
{
    // Keys reach the list, which holds the focus, but clicks on its lines reach the viewport, so
    // both are watched.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
}

// The menu deletes itself on closing, so the returned pointer holds only until then. Each command
// is copied into a timer bound to the list: it outlives the menu, but does not run once the list
// is gone.
QMenu* EntryMenu::Open(const QPoint& global)
{
    auto* menu = new QMenu(list_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(list_->objectName() + QStringLiteral("Menu"));
    menu->setAccessibleName(list_->accessibleName());
    for (MenuItem& item : items_())
    {
        // Only a null text separates; an empty but non-null one would still become an item.
        if (item.text.isNull())
        {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.text);
        action->setObjectName(QString::fromUtf8(item.name));
        action->setShortcut(item.key);
        // Only shown: the list's own key runs the command.
        action->setShortcutContext(Qt::WidgetShortcut);
        // Otherwise the platform decides whether a context menu shows shortcuts.
        action->setShortcutVisibleInContextMenu(true);
        action->setEnabled(item.enabled);
        // Run once the menu is gone, so that a dialog it opens takes the focus.
        connect(action, &QAction::triggered, list_,
                [list = list_, run = std::move(item.run)] { QTimer::singleShot(0, list, run); });
    }
    menu->popup(global);
    return menu;
}

QMenu* EntryMenu::OpenByKeyboard()
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    QPoint at(0, 0);
    if (!selected.isEmpty())
    {
        // Scrolled first, since the line's rectangle is in viewport coordinates and moves with the
        // scrolling.
        list_->scrollToItem(selected.front());
        at = list_->visualItemRect(selected.front()).bottomLeft();
    }
    return Open(list_->viewport()->mapToGlobal(at));
}

bool EntryMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu)
    {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (menuEvent->reason() == QContextMenuEvent::Mouse)
            Open(menuEvent->globalPos());
        else
            OpenByKeyboard();
        // Consumed, so that the list does not handle the event as well.
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched == list_)
    {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Compares all modifiers, so Ctrl+Shift+F10 does not match.
        if (key->keyCombination() == QKeyCombination(Qt::ShiftModifier, Qt::Key_F10))
        {
            OpenByKeyboard();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

std::string QtEntryFileDialog::SaveFile(const FileDialogRequest& request)
{
    QFileDialog dialog(parent_);
    Prepare(dialog, request);
    // Allows a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The command asks its own question about an existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return ProgramPath(dialog.selectedFiles().constFirst());
}

std::vector<std::string> QtEntryFileDialog::OpenFiles(const FileDialogRequest& request)
{
    QFileDialog dialog(parent_);
    Prepare(dialog, request);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    std::vector<std::string> paths;
    if (dialog.exec() == QDialog::Accepted)
    {
        for (const QString& path : dialog.selectedFiles())
            paths.push_back(ProgramPath(path));
    }
    return paths;
}

// Does without Prepare, as filters and a proposed file name mean nothing when choosing a folder.
std::string QtEntryFileDialog::Folder(const FileDialogRequest& request)
{
    QFileDialog dialog(parent_);
    dialog.setWindowTitle(FromUtf8(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.initialDir.empty())
        dialog.setDirectory(FromUtf8(request.initialDir));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst().toStdString();
}

} // namespace tarnwick
