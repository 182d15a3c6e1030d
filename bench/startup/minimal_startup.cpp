// The floor: the smallest Qt Widgets program that shows a window.
#include "paint_once.h"

#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Tarnwick"));
    return ShowPaintOnceAndQuit(label);
}
