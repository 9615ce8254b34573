#include "shell/help.h"

#include "platform/file_operations.h"

namespace qorvinta {

std::string HelpFilePath(const std::string& program_dir) {
  const std::string beside = program_dir + HelpFileName;
  if (FileExists(beside)) return beside;
  const std::string installed = program_dir + "../share/qorvinta/" + HelpFileName;
  return FileExists(installed) ? installed : beside;
}

}  // namespace qorvinta
