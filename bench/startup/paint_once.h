// The start-up both programs time: show the widget, let it paint once, quit.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

inline int ShowPaintOnceAndQuit(QWidget& widget)
{
    widget.show();
    // The zero timer runs once the show has been handled; repaint paints now.
    QTimer::singleShot(0, &widget,
                       [&widget]
                       {
                           widget.repaint();
                           QCoreApplication::quit();
                       });
    return QApplication::exec();
}
