// The floor: the smallest Qt Widgets program that shows a window. With
// --stay it keeps the window open, as a real program does, until ended.
#include "paint_once.h"

#include <QLabel>

#include <cstring>

int main(int argc, char* argv[])
{
    const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Tarnwick"));
    if (stay)
    {
        label.show();
        return QApplication::exec();
    }
    return ShowPaintOnceAndQuit(label);
}
