// The user's own folders, where settings and backups are kept.
#pragma once

#include <string>

namespace tarnwick
{

// The folder the user's settings files live in, ending in a separator:
// $XDG_CONFIG_HOME when it is absolute, else ~/.config/; on Windows
// %APPDATA%, or in portable mode the folder "settings" beside the program.
std::string ConfigFolder();
// This program's own folder for what it keeps between runs, ending in a
// separator: $XDG_STATE_HOME/tarnwick/ when the variable is absolute, else
// ~/.local/state/tarnwick/; on Windows %LOCALAPPDATA%\Tarnwick\, or in
// portable mode the program's own folder.
std::string StateFolder();

// Portable mode, as this field's emulators have it: a file "portable.txt"
// beside the program keeps its settings and backups in folders beside it,
// so that they travel with it. The program's folder, ending in a separator,
// in portable mode; "" otherwise, and always on POSIX.
std::string PortableFolder();

// Where the settings file that the sibling tools share is kept, found as
// they find it.
struct SettingsPlace
{
    // Where it is read and written. On Windows the file name in the Windows
    // folder, which the profile functions use, when the user may write it
    // there; else the copy Windows gives legacy tools that write there
    // (%LOCALAPPDATA%\VirtualStore\Windows\); ConfigFolder() elsewhere and
    // in portable mode.
    std::string file;
    // For the VirtualStore copy: the Windows folder's file, which the copy
    // starts as, as it does for the legacy tools.
    std::string copyOf;
    // Where this program kept the file before (%APPDATA%), to be taken over
    // once; "" when nowhere else.
    std::string former;
};
SettingsPlace SettingsFilePlace(const std::string& name);

// The user's home folder: $HOME, else the password database's entry; on
// Windows %USERPROFILE%, else the profile's known folder.
std::string HomeFolder();

} // namespace tarnwick
