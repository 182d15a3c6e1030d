// The floor of the window's start: a Qt Widgets window of the given size
// showing one label, started the way the program starts its window.
// Usage: label_window WIDTHxHEIGHT
#include <QApplication>
#include <QLabel>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    int width = 0;
    int height = 0;
    if (argc != 2 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 ||
        height <= 0)
    {
        std::fprintf(stderr, "usage: label_window WIDTHxHEIGHT\n");
        return 2;
    }
    QLabel label(QStringLiteral("Tarnwick"));
    label.setFixedSize(width, height);
    label.show();
    return QApplication::exec();
}
