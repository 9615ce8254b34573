/*
 * Gives names in a folder whose path is too long for the system a short form through an open
 * descriptor. The constructor walks to the folder and holds it open; For replaces the folder part
 * of a name, and its result works only while the object lives.
 */
#include "cli/reachable_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace qorvinta {

std::string ThroughDescriptor(int folder_fd, std::string_view name) {
  std::string path = "/proc/self/fd/" + std::to_string(folder_fd) + "/";
  path += name;
  return path;
}

ReachableFolder::ReachableFolder(const std::string& name) {
  if (name.size() < PATH_MAX) return;
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return;
  int fd = ::open(name.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::size_t begin = 0;
  while (fd >= 0 && begin < slash) {
    std::size_t end = name.find('/', begin);
    if (end == std::string::npos || end > slash) end = slash;
    // Empty components are skipped: "/a//b/x" opens "a" and then "b" from the root.
    if (end > begin) {
      const std::string component = name.substr(begin, end - begin);
      const int next = ::openat(fd, component.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    begin = end + 1;
  }
  // This is -1 when a component could not be opened; For then returns names unchanged.
  folder_fd_ = fd;
  folder_ = name.substr(0, slash + 1);
}

ReachableFolder::~ReachableFolder() {
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

std::string ReachableFolder::For(const std::string& name) const {
  // Only direct entries qualify: a further '/' would lead into a subfolder.
  if (folder_fd_ < 0 || !name.starts_with(folder_) ||
      name.find('/', folder_.size()) != std::string::npos) {
    return name;
  }
  return ThroughDescriptor(folder_fd_, std::string_view(name).substr(folder_.size()));
}

}  // namespace qorvinta
