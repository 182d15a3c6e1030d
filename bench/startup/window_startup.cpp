// The program's window started the way main.cpp starts it, painted once.
#include "paint_once.h"
#include "window/frm_ss8.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(tarnwick::kOwnTitle));
    tarnwick::FrmSS8 window;
    return ShowPaintOnceAndQuit(window);
}
