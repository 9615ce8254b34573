/*
 * Leaves finding the help page to HelpPagePath, passing program_dir unchanged.
 */
#include "shell/help.h"

#include "settings/settings_location.h"

namespace qorvinta {

std::string HelpFilePath(const std::string& program_dir) {
  return HelpPagePath(program_dir);
}

}  // namespace qorvinta
