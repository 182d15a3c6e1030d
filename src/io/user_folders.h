// The user's own folders, where settings and backups are kept.
#pragma once

#include <string>

namespace tarnwick
{

// The folder the user's settings files live in, ending in a separator:
// $XDG_CONFIG_HOME when it is absolute, else ~/.config/; on Windows
// %APPDATA%.
std::string ConfigFolder();
// This program's own folder for what it keeps between runs, ending in a
// separator: $XDG_STATE_HOME/tarnwick/ when the variable is absolute, else
// ~/.local/state/tarnwick/; on Windows %LOCALAPPDATA%\Tarnwick\.
std::string StateFolder();

// The user's home folder: $HOME, else the password database's entry; on
// Windows %USERPROFILE%, else the profile's known folder.
std::string HomeFolder();

} // namespace tarnwick
