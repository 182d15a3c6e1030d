// The words of a choice the settings file could not remember.
#pragma once

#include "image/locked_replace.h"

#include <string>

namespace tarnwick
{

// Why a write of one key to settingsFile ended without writing; "" for one
// that wrote.
std::string SettingsFailedMessage(const std::string& settingsFile, const ReplaceOutcome& outcome);

} // namespace tarnwick
