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

// A folder of the walk and the entries still to visit.
struct Level {
  std::string path;  // with its final '/'
  dev_t device = 0;
  ino_t inode = 0;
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
  if (entry.d_type == DT_UNKNOWN) {
    if (::fstatat(folder_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return EntryType::Neither;
    }
    if (S_ISDIR(st.st_mode)) return EntryType::Folder;
    if (S_ISREG(st.st_mode)) return EntryType::File;
    if (!S_ISLNK(st.st_mode)) return EntryType::Neither;
  }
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

// True when the open folder is the one the level was read from.
bool IsFolderOf(int fd, const Level& level) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_dev == level.device && st.st_ino == level.inode;
}

std::string WithoutFinalSlash(const std::string& path) {
  return path.size() > 1 && path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
}

}  // namespace

void WalkFolder(const std::string& root, const std::function<bool(const WalkedFile&)>& on_file,
                const std::function<void(const std::string&)>& on_unreadable) {
  std::vector<Level> levels;
  // The folder of levels.back(), the only one the walk holds open; the files handed on keep
  // theirs open as long as they need it.
  SharedFolder folder;
  const auto fd = [&] { return folder ? folder->fd() : -1; };
  const auto hold = [&](int opened) {
    folder = opened < 0 ? nullptr : std::make_shared<const OpenFolder>(opened);
  };

  // Opens a folder relative to the one in hand and, once its entries are read, walks it next.
  const auto enter = [&](const char* name, std::string path, int flags) {
    const int child =
        ::openat(folder ? fd() : AT_FDCWD, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    if (child < 0) {
      // Replaced by something that is not a folder since it was listed: pass over it.
      if (errno != ENOTDIR && errno != ELOOP) on_unreadable(path);
      return;
    }
    Level level;
    struct stat st {};
    if (::fstat(child, &st) != 0 || !ReadEntries(child, level.entries)) {
      ::close(child);
      on_unreadable(path);
      return;
    }
    level.device = st.st_dev;
    level.inode = st.st_ino;
    if (!path.ends_with('/')) path += '/';
    level.path = std::move(path);
    hold(child);
    levels.push_back(std::move(level));
  };

  // Climbs back to the parent of the folder in hand. A parent that is no longer where the
  // walk came from is reported, and the walk goes on above it.
  const auto leave = [&] {
    levels.pop_back();
    while (!levels.empty()) {
      hold(folder ? ::openat(fd(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
      if (folder && IsFolderOf(fd(), levels.back())) return;
      // Moved while the walk was below it: its path is the last resort.
      hold(::open(levels.back().path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (folder && IsFolderOf(fd(), levels.back())) return;
      folder = nullptr;
      on_unreadable(WithoutFinalSlash(levels.back().path));
      levels.pop_back();
    }
    folder = nullptr;
  };

  enter(root.c_str(), root, 0);
  while (!levels.empty()) {
    Level& top = levels.back();
    if (top.next == top.entries.size()) {
      leave();
      continue;
    }
    const Entry& entry = top.entries[top.next++];
    std::string path = top.path + entry.name;
    if (entry.folder) {
      enter(entry.name.c_str(), std::move(path), O_NOFOLLOW);
    } else if (!on_file(WalkedFile{path, folder, entry.name})) {
      return;
    }
  }
}

}  // namespace qorvinta
