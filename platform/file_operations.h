#pragma once

#include <sys/types.h>

#include <string>

namespace qorvinta {

// False for the empty name and for a name holding a NUL byte: the system would get it cut at
// that byte, naming another file. Such a name names no file.
bool IsUsableName(const std::string& name);

// True only for an existing ordinary file (symbolic links followed). A name holding a NUL
// byte names no file.
bool FileExists(const std::string& name);

// True when anything at all stands under the name: a symbolic link counts itself, wherever
// (and whether) it points.
bool NameExists(const std::string& name);

// True for a file mode without any write bit: such a file counts as read-only, even for a user
// whom the system would let write it.
bool IsMarkedReadOnly(mode_t mode);

// True when the path, less one trailing '/', names an existing folder; "/" is one, "" is not.
bool DirectoryExists(const std::string& path);

// Gives the file its new name, or fails as a whole. Never replaces an existing file: when a
// file of the new name exists, it fails and both files stay as they were.
bool RenameWithoutReplacing(const std::string& old_name, const std::string& new_name);

// The same for two entries of one open folder: both names are looked up from the folder's
// descriptor, never from a path that someone may have pointed elsewhere meanwhile.
bool RenameWithoutReplacingIn(int folder_fd, const std::string& old_name,
                              const std::string& new_name);

// The system calls the never-replacing rename is built from, so that tests can make any of
// them fail the way a file system without that feature does. Each takes the folder its name
// is looked up from (AT_FDCWD for a path).
struct RenameCalls {
  int (*renameat2)(int old_dir, const char* old_name, int new_dir, const char* new_name,
                   unsigned flags);
  int (*linkat)(int old_dir, const char* old_name, int new_dir, const char* new_name, int flags);
  int (*unlinkat)(int dir, const char* name, int flags);
  int (*openat)(int dir, const char* name, int flags, mode_t mode);
  int (*close)(int fd);
  int (*renameat)(int old_dir, const char* old_name, int new_dir, const char* new_name);
};

// The real system calls.
const RenameCalls& SystemRenameCalls();

// RenameWithoutReplacing over the given calls, each name looked up from its folder. Where the
// file system refuses RENAME_NOREPLACE, a hard link and the removal of the old name take its
// place; where it refuses hard links too, the new name is reserved with an exclusive create
// and the file is renamed over that reservation, which is removed again when the rename fails.
bool RenameWithoutReplacing(int old_dir, const std::string& old_name, int new_dir,
                            const std::string& new_name, const RenameCalls& calls);

// Removes the file at once. False on any failure, and for a file that nobody may write (no
// write bit at all), which counts as read-only and is refused.
bool RemoveFile(const std::string& name);

}  // namespace qorvinta
