/*
 * Answers what stands under a name, removes files, and renames them without replacing one that
 * exists. The rename tries a flagged rename, then a hard link, then a reserved name, and moves on
 * only when errno shows that the method before it is not available. Its system calls go through a
 * RenameCalls table, and names are checked with IsUsableName first, since c_str() would end at an
 * inner NUL.
 */
#include "platform/file_operations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qorvinta {

namespace {

// openat is variadic, so its own address does not fit the four-argument pointer in RenameCalls.
int SystemOpenAt(int dir, const char* name, int flags, mode_t mode) {
  return ::openat(dir, name, flags, mode);
}

// The answers of a file system (or kernel) that lacks a feature, as opposed to a refusal of
// this particular rename.
bool LacksRenameFlag(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// EMLINK belongs here too: a file at its link limit can take no further link, but a rename adds
// none.
bool LacksHardLinks(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

// O_EXCL fails on any existing entry, even a dangling symbolic link, so renameat is reached only
// after this call has made the new name itself.
bool RenameOverReservation(int old_dir, const std::string& old_name, int new_dir,
                           const std::string& new_name, const RenameCalls& calls) {
  const int reservation =
      calls.openat(new_dir, new_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (reservation < 0) return false;  // the name is taken, or cannot be made
  calls.close(reservation);
  if (calls.renameat(old_dir, old_name.c_str(), new_dir, new_name.c_str()) == 0) return true;
  // Otherwise the empty reservation would stay behind and block the name for a later try.
  calls.unlinkat(new_dir, new_name.c_str(), 0);
  return false;
}

}  // namespace

bool IsUsableName(const std::string& name) {
  return !name.empty() && std::memchr(name.data(), '\0', name.size()) == nullptr;
}

bool FileExists(const std::string& name) {
  if (!IsUsableName(name)) return false;
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool NameExists(const std::string& name) {
  if (!IsUsableName(name)) return false;
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0;
}

bool IsMarkedReadOnly(mode_t mode) {
  // Mode 0444 gives true; 0464 gives false, as the group's write bit is enough.
  return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool DirectoryExists(const std::string& path) {
  if (!IsUsableName(path)) return false;
  std::string folder = path;
  // The size check keeps "/" from becoming an empty path, which stat refuses.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const RenameCalls& SystemRenameCalls() {
  static const RenameCalls calls{::renameat2,  ::linkat, ::unlinkat,
                                 SystemOpenAt, ::close,  ::renameat};
  return calls;
}

bool RenameWithoutReplacing(const std::string& old_name, const std::string& new_name) {
  return RenameWithoutReplacing(AT_FDCWD, old_name, AT_FDCWD, new_name, SystemRenameCalls());
}

bool RenameWithoutReplacingIn(int folder_fd, const std::string& old_name,
                              const std::string& new_name) {
  return RenameWithoutReplacing(folder_fd, old_name, folder_fd, new_name, SystemRenameCalls());
}

bool RenameWithoutReplacing(int old_dir, const std::string& old_name, int new_dir,
                            const std::string& new_name, const RenameCalls& calls) {
  if (!IsUsableName(old_name) || !IsUsableName(new_name)) return false;
  if (calls.renameat2(old_dir, old_name.c_str(), new_dir, new_name.c_str(), RENAME_NOREPLACE) ==
      0) {
    return true;
  }
  // EEXIST, for one, ends here: a taken name is a final answer and not a reason to try the next
  // method.
  if (!LacksRenameFlag(errno)) return false;

  // A hard link fails on an existing name just as safely; the old name goes only once the
  // new one stands. A symbolic link is linked itself, never the file it points to.
  if (calls.linkat(old_dir, old_name.c_str(), new_dir, new_name.c_str(), 0) != 0) {
    return LacksHardLinks(errno) &&
           RenameOverReservation(old_dir, old_name, new_dir, new_name, calls);
  }
  // Both names now stand for the same file, so when the old one cannot go, removing the new one
  // restores the start.
  if (calls.unlinkat(old_dir, old_name.c_str(), 0) != 0) {
    calls.unlinkat(new_dir, new_name.c_str(), 0);
    return false;
  }
  return true;
}

bool RemoveFile(const std::string& name) {
  if (!IsUsableName(name)) return false;
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) return false;
  // unlink asks for write permission on the folder, not the file, so the mode has to be tested
  // here. A symbolic link skips the test, as its own mode does not protect anything.
  if (!S_ISLNK(st.st_mode) && IsMarkedReadOnly(st.st_mode)) return false;
  return ::unlink(name.c_str()) == 0;
}

}  // namespace qorvinta
