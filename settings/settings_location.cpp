/*
 * Derives the help page path, the settings folder and the first search folder from one question:
 * whether the copy is installed. The answer comes from the files on disk at each call and is not
 * kept. Folders are joined by plain concatenation, so program_dir must end in '/'.
 */
#include "settings/settings_location.h"

#include "platform/file_operations.h"
#include "platform/user_folders.h"

namespace qorvinta {

std::string SettingsFolder;

bool IsInstalledCopy(const std::string& program_dir) {
  // A help page beside the program decides alone: the shared one then counts for nothing.
  return !FileExists(program_dir + HelpPageName) &&
         FileExists(program_dir + InstalledDataFolder + HelpPageName);
}

std::string HelpPagePath(const std::string& program_dir) {
  return program_dir + (IsInstalledCopy(program_dir) ? InstalledDataFolder : "") + HelpPageName;
}

std::string UserSettingsFolder() {
  const std::string config = ConfigHomeFolder();
  return config.empty() ? std::string() : config + "qorvinta/";
}

std::string SettingsFolderFor(const std::string& program_dir) {
  const std::string own = UserSettingsFolder();
  if (own.empty()) return program_dir;  // nowhere else to go; a write then says why
  return IsInstalledCopy(program_dir) ? own : program_dir;
}

std::string DefaultSearchFolder(const std::string& settings_folder,
                                const std::string& program_dir) {
  // Compares the text of the paths, so both must spell the folder alike.
  if (settings_folder == program_dir) return program_dir;
  const std::string home = HomeFolder();
  return home.empty() ? program_dir : home;
}

std::string DefaultSearchFolder(const std::string& program_dir) {
  return DefaultSearchFolder(SettingsFolderFor(program_dir), program_dir);
}

}  // namespace qorvinta
