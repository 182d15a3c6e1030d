// The program: its own title puts the window in standalone mode.
#include "window/command_line.h"
#include "window/frm_ss8.h"
#include "window/widget_adapters.h"

#include "io/console.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    if (const std::optional<tarnwick::CommandLine> early = tarnwick::EarlyAnswer(argc, argv))
    {
        // Started from a console, a Windows window answers there.
        const tarnwick::ParentConsole console;
        return tarnwick::PrintAnswer(*early);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(tarnwick::kOwnTitle));
    // Lets the desktop match the window to its entry, and so to its icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(tarnwick::kAppId));
    // The built-in cartridge, the same artwork as the theme's icon: looking
    // the icon up in the theme would read the theme's index on every start.
    QApplication::setWindowIcon(tarnwick::EmbeddedIcon());
    // The style the user chose, or the desktop's, as it is.
    QApplication::setStyle(tarnwick::LaterMenuIconStyle(QApplication::style()));
    // The application has taken its own options out of argv by now.
    const tarnwick::CommandLine line =
        tarnwick::ParseCommandLine(tarnwick::WindowArguments(argc, argv));
    if (line.exitCode)
    {
        const tarnwick::ParentConsole console;
        return tarnwick::PrintAnswer(line);
    }
    tarnwick::FrmSS8 window;
    window.show();
    tarnwick::OpenFromCommandLine(window, line);
    return QApplication::exec();
}
