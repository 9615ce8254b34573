#include "settings/settings_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/file_operations.h"

namespace qorvinta {

std::string SettingsFolder;

namespace {

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

}  // namespace

bool IsInstalledCopy(const std::string& program_dir) {
  return !FileExists(program_dir + HelpPageName) &&
         FileExists(program_dir + InstalledDataFolder + HelpPageName);
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return WithSlash(home);
  }
  if (const passwd* entry = ::getpwuid(::getuid());
      entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
    return WithSlash(entry->pw_dir);
  }
  return {};
}

std::string UserSettingsFolder() {
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    return WithSlash(xdg) + "qorvinta/";
  }
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + ".config/qorvinta/";
}

std::string SettingsFolderFor(const std::string& program_dir) {
  const std::string own = UserSettingsFolder();
  if (own.empty()) return program_dir;  // nowhere else to go; a write then says why
  return IsInstalledCopy(program_dir) ? own : program_dir;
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
