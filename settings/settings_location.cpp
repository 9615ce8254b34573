#include "settings/settings_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/file_operations.h"
#include "platform/user_folders.h"
#include "settings/program_dir.h"

namespace qorvinta {

std::string SettingsFolder;

namespace {

// What a settings write needs: the file replaced through a new file in its folder, and a file
// marked read-only is left alone even where the system would let it be written.
bool CanWriteSettings(const std::string& folder) {
  const std::string path = folder + SettingsFileName;
  std::string target_folder = folder;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (IsMarkedReadOnly(st.st_mode)) return false;
    if (::access(path.c_str(), W_OK) != 0) return false;
    // A link is written where it points.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target_folder = FolderPart(real);
      std::free(real);
    }
  }
  return ::access(target_folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

bool IsInstalledCopy(const std::string& program_dir) {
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
  if (IsInstalledCopy(program_dir) || !CanWriteSettings(program_dir)) return own;
  return program_dir;
}

std::string DefaultSearchFolder(const std::string& settings_folder,
                                const std::string& program_dir) {
  if (settings_folder == program_dir) return program_dir;
  const std::string home = HomeFolder();
  return home.empty() ? program_dir : home;
}

std::string DefaultSearchFolder(const std::string& program_dir) {
  return DefaultSearchFolder(SettingsFolderFor(program_dir), program_dir);
}

}  // namespace qorvinta
