#pragma once

#include <string>

namespace qorvinta {

inline constexpr const char* SettingsFileName = "QORVINTA.INI";
inline constexpr const char* LegacyFileName = "QORVINTA.CNF";

// Where an installed copy keeps its help page and other shared files, from its ProgramDir:
// bin/ and share/qorvinta/ side by side under one prefix.
inline constexpr const char* InstalledDataFolder = "../share/qorvinta/";
inline constexpr const char* HelpPageName = "QORVINTA.html";

// The folder of the settings file in use, ending in '/'; set when the main window is created.
extern std::string SettingsFolder;

// True for a copy laid out by an install (the help page under ../share/qorvinta/ and not
// beside the program); false for the build tree and for a self-contained folder.
bool IsInstalledCopy(const std::string& program_dir);

// The help page of the copy at program_dir: under ../share/qorvinta/ of an installed copy,
// beside the program otherwise (also where a copy that has none would keep it).
std::string HelpPagePath(const std::string& program_dir);

// The user's own settings folder: $XDG_CONFIG_HOME/qorvinta/, by default
// ~/.config/qorvinta/. Empty when the user has no home folder to speak of.
std::string UserSettingsFolder();

// Where the settings file and the legacy file live, ending in '/'. The layout alone decides:
// an installed copy is shared by every user of the machine, so each keeps the settings in
// the own folder; any other copy (the build tree, a self-contained folder) keeps them beside
// the program, whoever may write there. A file there that cannot be written is still read,
// and each write to it reports that it failed.
std::string SettingsFolderFor(const std::string& program_dir);

// The search folder of a first start: the program's folder when the settings live beside
// the program, the home folder when they live in the user's own folder.
std::string DefaultSearchFolder(const std::string& settings_folder, const std::string& program_dir);
// The same, with the settings folder worked out from ProgramDir.
std::string DefaultSearchFolder(const std::string& program_dir);

}  // namespace qorvinta
