#include "platform/file_operations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qorvinta {

bool FileExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  if (path.empty()) return false;
  std::string folder = path;
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RenameWithoutReplacing(const std::string& old_name, const std::string& new_name) {
  if (::renameat2(AT_FDCWD, old_name.c_str(), AT_FDCWD, new_name.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // File systems that do not know the flag refuse it with EINVAL (or the kernel with ENOSYS).
  // A hard link fails on an existing name just as safely; the old name goes only once the
  // new one stands.
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(old_name.c_str(), new_name.c_str()) != 0) return false;
  if (::unlink(old_name.c_str()) != 0) {
    ::unlink(new_name.c_str());
    return false;
  }
  return true;
}

bool RemoveFile(const std::string& name) {
  return ::unlink(name.c_str()) == 0;
}

}  // namespace qorvinta
