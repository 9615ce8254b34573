#include "cli/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace qorvinta {

namespace {

struct Entry {
  std::string name;
  bool folder;
};

// One open folder of the walk and the entries still to visit.
struct Level {
  int fd = -1;
  std::string path;  // with its final '/'
  std::vector<Entry> entries;
  std::size_t next = 0;
};

// Whether an entry is a folder to walk, a file to report, or neither.
enum class EntryType { Folder, File, Neither };

EntryType TypeOf(int folder_fd, const dirent& entry) {
  if (entry.d_type == DT_DIR) return EntryType::Folder;
  if (entry.d_type == DT_REG) return EntryType::File;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return EntryType::Neither;
  struct stat st {};
  if (::fstatat(folder_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryType::Neither;
  if (S_ISDIR(st.st_mode)) return EntryType::Folder;
  if (S_ISREG(st.st_mode)) return EntryType::File;
  if (!S_ISLNK(st.st_mode)) return EntryType::Neither;
  // A link counts only when it leads to an ordinary file.
  if (::fstatat(folder_fd, entry.d_name, &st, 0) != 0) return EntryType::Neither;
  return S_ISREG(st.st_mode) ? EntryType::File : EntryType::Neither;
}

// Reads the entries of an open folder, sorted. False when the folder cannot be read.
bool ReadEntries(int fd, std::vector<Entry>& entries) {
  const int listing = ::dup(fd);
  if (listing < 0) return false;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return false;
  }
  bool ok = true;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      ok = errno == 0;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const EntryType type = TypeOf(fd, *entry);
    if (type != EntryType::Neither)
      entries.push_back({std::string(name), type == EntryType::Folder});
  }
  ::closedir(dir);
  // std::string compares bytes as unsigned values: byte order.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return ok;
}

}  // namespace

void WalkFolder(const std::string& root, const std::function<void(const std::string&)>& on_file,
                const std::function<void(const std::string&)>& on_unreadable) {
  std::vector<Level> levels;
  // Opens a folder relative to the one in hand and, once its entries are read, walks it next.
  const auto enter = [&](int parent_fd, const char* name, std::string path, int flags) {
    Level level;
    level.fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    if (level.fd < 0) {
      // Replaced by something that is not a folder since it was listed: pass over it.
      if (errno != ENOTDIR && errno != ELOOP) on_unreadable(path);
      return;
    }
    if (!ReadEntries(level.fd, level.entries)) {
      ::close(level.fd);
      on_unreadable(path);
      return;
    }
    if (!path.ends_with('/')) path += '/';
    level.path = std::move(path);
    levels.push_back(std::move(level));
  };

  enter(AT_FDCWD, root.c_str(), root, 0);
  while (!levels.empty()) {
    Level& top = levels.back();
    if (top.next == top.entries.size()) {
      ::close(top.fd);
      levels.pop_back();
      continue;
    }
    const Entry& entry = top.entries[top.next++];
    std::string path = top.path + entry.name;
    if (entry.folder) {
      const int fd = top.fd;  // enter() may move the levels
      enter(fd, entry.name.c_str(), std::move(path), O_NOFOLLOW);
    } else {
      on_file(path);
    }
  }
}

}  // namespace qorvinta
