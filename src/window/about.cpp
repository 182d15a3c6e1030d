/*
 * Joins fixed text, the TARNWICK_ macros and kVersion into the Info box's text, afresh on each
 * call.
 */
#include "window/about.h"

#include "window/about_config.h"

#include "version.h"

namespace tarnwick
{

std::string InfoText()
{
    // The leading std::string makes the + chain legal: two bare char pointers cannot be added.
    return std::string("Marlix SRAM Manager by ") + TARNWICK_AUTHOR + "\r\n" + "\r\n" +
           TARNWICK_PROGRAMS_URL + " for more of my Marlix programs.\r\n" + TARNWICK_WORK_URL +
           " for the rest of my work.\r\n" + TARNWICK_MARLIX_URL + " for the Marlix home page\r\n" +
           "\r\n" + "Tarnwick " + kVersion + ". It uses Qt " + TARNWICK_QT_VERSION +
           ", Copyright (C) The Qt Company Ltd. and other contributors, under the GNU Lesser "
           "General Public License version 3; the licences and notices came with the program.";
}

} // namespace tarnwick
