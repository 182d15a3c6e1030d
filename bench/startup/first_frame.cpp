// Built into the bench build's programs only. When TARNWICK_BENCH_FRAME_FD
// names a pipe, the first frame a top-level window paints is reported on it
// as "<width> <height>" and the program ends there, so that its start can be
// timed to what the user first sees. Without the variable nothing changes.
// With TARNWICK_BENCH_SMAPS naming a file as well, the process's memory map
// at that frame (/proc/self/smaps) is copied there first, to tell what the
// peak memory is made of.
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

void CopyMemoryMap(const char* to)
{
    std::FILE* in = std::fopen("/proc/self/smaps", "rb");
    std::FILE* out = std::fopen(to, "wb");
    char buffer[4096];
    std::size_t n = 0;
    while (in != nullptr && out != nullptr && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        std::fwrite(buffer, 1, n, out);
    if (in != nullptr)
        std::fclose(in);
    if (out != nullptr)
        std::fclose(out);
}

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
        if (const char* smaps = std::getenv("TARNWICK_BENCH_SMAPS"); smaps != nullptr && *smaps)
            CopyMemoryMap(smaps);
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
