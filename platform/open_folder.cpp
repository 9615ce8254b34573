/*
 * Opens folders as O_PATH descriptors, which serve for lookups but not for listing, and splits
 * names at their last '/' into folder and entry.
 */
#include "platform/open_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include "platform/file_operations.h"

namespace qorvinta {

namespace {

constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The system refuses a path of PATH_MAX bytes or more: such a path is opened from its first
// folder on, one component at a time.
int OpenByComponents(const std::string& path) {
  int fd = ::open(path.starts_with('/') ? "/" : ".", FolderFlags);
  for (std::size_t begin = 0; fd >= 0 && begin < path.size();) {
    std::size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    // Leading, doubled and trailing slashes give empty components, which are skipped: "/a//b/"
    // opens "/", then "a", then "b".
    if (end > begin) {
      const std::string component = path.substr(begin, end - begin);
      const int next = ::openat(fd, component.c_str(), FolderFlags);
      ::close(fd);
      // A failed step leaves -1 here, which ends the loop and is returned, with the parent already
      // closed.
      fd = next;
    }
    begin = end + 1;
  }
  return fd;
}

}  // namespace

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(fd_);
}

SharedFolder OpenFolderAt(const std::string& path) {
  if (!IsUsableName(path)) return nullptr;
  const int fd =
      path.size() < PATH_MAX ? ::open(path.c_str(), FolderFlags) : OpenByComponents(path);
  if (fd < 0) return nullptr;
  return std::make_shared<const OpenFolder>(fd);
}

std::size_t LastComponentStart(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string FolderPartOf(std::string_view name) {
  const std::size_t start = LastComponentStart(name);
  // The slash stays so that the root keeps a name: "/b" gives "/", and "a/b" gives "a/".
  return start == 0 ? std::string(".") : std::string(name.substr(0, start));
}

bool IsEntryName(std::string_view component) {
  return !component.empty() && component != "." && component != "..";
}

}  // namespace qorvinta
