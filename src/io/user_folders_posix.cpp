// The user's folders on POSIX systems: the home folder and the XDG base folders.
#include "io/user_folders.h"

#include <cstdlib>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

namespace tarnwick
{
namespace
{

// An XDG base folder: the variable when it holds an absolute path (a
// relative one is to be ignored), else the default under the home folder.
std::string XdgFolder(const char* variable, std::string_view underHome)
{
    const char* value = std::getenv(variable);
    std::string folder =
        (value != nullptr && value[0] == '/') ? value : HomeFolder() + std::string(underHome);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0')
        return home;
    const passwd* pw = getpwuid(getuid());
    return (pw != nullptr && pw->pw_dir != nullptr) ? pw->pw_dir : "";
}

std::string ConfigFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", "/.config");
}

std::string StateFolder()
{
    return XdgFolder("XDG_STATE_HOME", "/.local/state") + "tarnwick/";
}

std::string PortableFolder()
{
    return {};
}

SettingsPlace SettingsFilePlace(const std::string& name)
{
    return {ConfigFolder() + name, {}, {}};
}

} // namespace tarnwick
