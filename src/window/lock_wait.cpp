/*
 * Tries a write lock once and, while another holder has it, tries again from a timer behind a
 * window-modal box. The box's own event loop keeps the window painting; it ends when a try comes
 * back as anything but held, or when the user cancels, and that decides what the caller gets.
 */
#include "window/lock_wait.h"

#include "display/messages.h"
#include "io/refusals.h"
#include "io/write_lock.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace tarnwick
{

int LockWaitingFileSystem::Lock(const std::string& path, WriteLock& lock, ReplaceTarget& target)
{
    // Never waited for on the event thread: each try gives up at once.
    const LockWait atOnce{0, {}};
    int error = LockForWrite(path, lock, *this, &target, atOnce);
    if (error != kLockHeld)
        return error;

    ReplaceTarget there;
    // Names the target's dir when Inspect succeeds, else the path as it was given.
    const std::string held = Inspect(path, there) == 0 ? there.dir : path;
    QDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("lockWait"));
    box.setWindowTitle(QApplication::applicationName());
    box.setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(&box);
    const std::string text = LockWaitMessage(held);
    auto* label = new QLabel(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);

    QTimer retry;
    retry.setInterval(retryMs);
    QObject::connect(&retry, &QTimer::timeout, &box,
                     [&]
                     {
                         error = LockForWrite(path, lock, *this, &target, atOnce);
                         // Any result but kLockHeld ends the wait, so a failure of another kind is
                         // not retried: it closes the box too and reaches the caller through
                         // error.
                         if (error != kLockHeld)
                             box.accept();
                     });
    retry.start();
    // Queued, so that it runs once exec below has started its event loop.
    if (shown)
        QTimer::singleShot(0, &box, [&] { shown(box); });
    const int answer = box.exec();
    retry.stop();
    if (answer != QDialog::Accepted)
    {
        lock.Release();
        return kLockWaitCancelled;
    }
    return error;
}

FileSystem& WindowFileSystem()
{
    static LockWaitingFileSystem fs(RealFileSystem());
    return fs;
}

} // namespace tarnwick
