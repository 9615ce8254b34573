#include "shell/help.h"

#include "platform/file_operations.h"
#include "settings/settings_location.h"

namespace qorvinta {

std::string HelpFilePath(const std::string& program_dir) {
  const std::string beside = program_dir + HelpPageName;
  if (FileExists(beside)) return beside;
  const std::string installed = program_dir + InstalledDataFolder + HelpPageName;
  return FileExists(installed) ? installed : beside;
}

}  // namespace qorvinta
