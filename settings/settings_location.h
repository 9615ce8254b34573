#pragma once

#include <string>

namespace qorvinta {

inline constexpr const char* SettingsFileName = "QORVINTA.INI";
inline constexpr const char* LegacyFileName = "QORVINTA.CNF";

// The folder of the settings file in use, ending in '/'; set when the main window is created.
extern std::string SettingsFolder;

// Where the settings file and the legacy file live: the program folder when the settings
// file is already there or the folder can be written (a portable copy, the build tree);
// otherwise, for an installed copy in a folder the user cannot write, the user's own
// configuration folder (~/.config/qorvinta/). Ends in '/'.
std::string SettingsFolderFor(const std::string& program_dir);

}  // namespace qorvinta
