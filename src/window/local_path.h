// File names as they cross from Qt into the program.
#pragma once

#include <QString>

#include <string>

namespace tarnwick
{

// A file name Qt gives (a dialog's choice, a dropped file, an argument) as
// the program writes it everywhere: on Windows UTF-8 with backslashes, as a
// Windows user sees a path; elsewhere the bytes the name has on disk.
std::string ProgramPath(const QString& path);
// The other way: a file name of the program's as Qt takes it.
QString QtPath(const std::string& path);

} // namespace tarnwick
