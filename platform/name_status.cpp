/*
 * Classifies a name by a single fstatat that follows links, after turning away unusable names
 * before the system sees them; plain paths go the same way, looked up from the current directory.
 */
#include "platform/name_status.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/file_operations.h"

namespace qorvinta {

NameStatus DescribeNameIn(int folder_fd, const std::string& name) {
  if (!IsUsableName(name)) return NameStatus::Missing;
  struct stat st;
  if (::fstatat(folder_fd, name.c_str(), &st, 0) != 0) {
    // Only EACCES is told apart: a dangling link, a loop of links or a file used as a folder all
    // count as Missing.
    return errno == EACCES ? NameStatus::NoAccess : NameStatus::Missing;
  }
  if (S_ISREG(st.st_mode)) return NameStatus::Regular;
  if (S_ISDIR(st.st_mode)) return NameStatus::Folder;
  return NameStatus::Special;
}

NameStatus DescribeName(const std::string& name) {
  return DescribeNameIn(AT_FDCWD, name);
}

std::string_view NameStatusWord(NameStatus status) {
  switch (status) {
    case NameStatus::Regular:
      return "regular";
    case NameStatus::Missing:
      return "missing";
    case NameStatus::Folder:
      return "folder";
    case NameStatus::Special:
      return "special";
    case NameStatus::NoAccess:
      return "no-access";
  }
  return "missing";
}

}  // namespace qorvinta
