/*
 * Finds the running executable's folder by resolving the /proc/self/exe link and cutting the path
 * after its last slash.
 */
#include "settings/program_dir.h"

#include <unistd.h>

#include <climits>

#include "platform/code_page.h"

namespace qorvinta {

std::string ProgramDir;

std::string FolderPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // "/opt/app/run" gives "/opt/app/", while "run" gives an empty string.
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ComputeProgramDir() {
  char buffer[PATH_MAX];
  // readlink writes no terminating null, so only the returned length bounds the path.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  return FolderPart(std::string_view(buffer, static_cast<std::size_t>(n)));
}

}  // namespace qorvinta
