// The program: its own title puts the window in standalone mode.
#include "window/frm_ss8.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(tarnwick::kOwnTitle));
    // Lets the desktop match the window to its entry, and so to its icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(tarnwick::kAppId));
    // The built-in cartridge, the same artwork as the theme's icon: looking
    // the icon up in the theme would read the theme's index on every start.
    QApplication::setWindowIcon(tarnwick::EmbeddedIcon());
    tarnwick::FrmSS8 window;
    window.show();
    return QApplication::exec();
}
