// Built into the bench build's programs only. When TARNWICK_BENCH_FRAME_FD
// names a pipe, the first frame a top-level window paints is reported on it
// as "<width> <height>" and the program ends there, so that its start can be
// timed to what the user first sees. Without the variable nothing changes.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QSize>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

class FirstFrame : public QObject
{
  public:
    explicit FirstFrame(int fd) : QObject(QCoreApplication::instance()), fd_(fd) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
        {
            seen_ = true;
            const QSize size = static_cast<QWidget*>(watched)->size();
            // The window paints first and its children after it, then the
            // frame is flushed: a queued call runs once all of that is done.
            QMetaObject::invokeMethod(
                this, [this, size] { Report(size); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    void Report(QSize size) const
    {
        const std::string line =
            std::to_string(size.width()) + " " + std::to_string(size.height()) + "\n";
        const bool written =
            write(fd_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        // Nothing after the frame is timed; ending here keeps the peak memory
        // the frame's.
        std::_Exit(written ? 0 : 1);
    }

    int fd_;
    bool seen_ = false;
};

void WatchFirstFrame()
{
    const char* fd = std::getenv("TARNWICK_BENCH_FRAME_FD");
    if (fd == nullptr || *fd == '\0')
        return;
    QCoreApplication::instance()->installEventFilter(new FirstFrame(std::atoi(fd)));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchFirstFrame)
