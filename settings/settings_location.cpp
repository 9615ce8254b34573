#include "settings/settings_location.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/file_operations.h"

namespace qorvinta {

std::string SettingsFolder;

std::string SettingsFolderFor(const std::string& program_dir) {
  if (FileExists(program_dir + SettingsFileName) || ::access(program_dir.c_str(), W_OK) == 0) {
    return program_dir;
  }
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    config = std::string(home) + "/.config";
  } else {
    return program_dir;
  }
  return config + "/qorvinta/";
}

}  // namespace qorvinta
