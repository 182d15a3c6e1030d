// The shared settings file: INI text read and written one key at a time.
#pragma once

#include "image/locked_replace.h"
#include "io/file_system.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick
{

inline constexpr const char* kSettingsFileName = "MRLXTOOL.ini";

// The value of key in section of an INI text; "" when missing.
std::string ReadProfileString(std::string_view text, std::string_view section,
                              std::string_view key);

// text with key set to value; every other line kept byte for byte, and new
// lines ending as the text's first line does, or with newLine in a text
// without line ends. nullopt when CheckSetting refuses the section, key or
// value. A value with white space at either end, or wrapped in a pair of
// quotes, is written inside double quotes so that it reads back whole.
std::optional<std::string> WriteProfileString(std::string_view text, std::string_view section,
                                              std::string_view key, std::string_view value,
                                              std::string_view newLine = "\n");

// The settings file shared with the sibling tools (SettingsFilePlace). The
// first look on Windows also starts the VirtualStore copy as the Windows
// folder's file, as Windows does for a legacy tool, and takes over the keys
// of the file this program kept in %APPDATA% before (those the shared file
// lacks), removing that file once they are all in.
std::string SharedSettingsFile(FileSystem& fs);

// The files below are text as the profile functions write it
// (ToProfileBytes): values are UTF-8 here and on POSIX, in the ANSI code page
// on Windows, where a new file's lines end in CRLF.

// A missing or unreadable file, section or key reads as "", and so does a
// file larger than kMaxFileBytes, which is not read.
std::string ReadSetting(const std::string& file, std::string_view section, std::string_view key,
                        FileSystem& fs);

// Whether section, key and value can be written so that they read back the
// same: BadValue for CR or LF in the value; BadName for an empty name, CR or
// LF in a name, white space around a name, "=" in a key or a key starting
// with "[", "]" in a section name; otherwise none.
std::optional<Refusal> CheckSetting(std::string_view section, std::string_view key,
                                    std::string_view value);

// Sets one key through the locked replace, with no backup; a sibling tool that
// rewrites the file meanwhile, without a lock, makes the write start over
// from its text.
// A file larger than any settings file (kMaxFileBytes) fails to be read
// with EFBIG and is left as it is.
ReplaceOutcome WriteSetting(const std::string& file, std::string_view section, std::string_view key,
                            std::string_view value, FileSystem& fs);

} // namespace tarnwick
