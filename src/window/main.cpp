// The program: its own title puts the window in standalone mode.
#include "window/frm_ss8.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(tarnwick::kOwnTitle));
    tarnwick::FrmSS8 window;
    window.show();
    return QApplication::exec();
}
