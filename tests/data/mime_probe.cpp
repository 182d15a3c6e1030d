// Prints the type that the desktop's MIME database gives each file named on
// the command line, one per line, as a file manager would see it. The
// database is found through XDG_DATA_DIRS.
#include <QCoreApplication>
#include <QMimeDatabase>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QMimeDatabase database;
    const QStringList files = QCoreApplication::arguments().mid(1);
    for (const QString& file : files)
        std::printf("%s\n", qPrintable(database.mimeTypeForFile(file).name()));
    return 0;
}
