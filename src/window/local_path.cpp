#include "window/local_path.h"

#include <QDir>
#include <QFile>

namespace tarnwick
{

std::string ProgramPath(const QString& path)
{
#ifdef _WIN32
    // Qt writes '/' on Windows too, and its 8-bit names are the ANSI code page.
    return QDir::toNativeSeparators(path).toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

QString QtPath(const std::string& path)
{
#ifdef _WIN32
    return QString::fromStdString(path);
#else
    return QFile::decodeName(QByteArray::fromStdString(path));
#endif
}

} // namespace tarnwick
