#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qorvinta::testing {

// `levels` nested folders of about 100 bytes a name below the folder `root`, made by
// descriptors; below some 40 levels the path is longer than the system takes. Holds the
// deepest open.
class DeepFolder {
 public:
  DeepFolder(const std::string& root, int levels) : path_(root) {
    fd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < levels && fd_ >= 0; ++level) {
      const std::string name = std::to_string(100 + level) + std::string(96, 'x');
      ::mkdirat(fd_, name.c_str(), 0755);
      const int child = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY);
      ::close(fd_);
      fd_ = child;
      path_ += "/" + name;
    }
  }
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;
  ~DeepFolder() {
    if (fd_ >= 0) ::close(fd_);
  }

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

  bool Write(const char* name, const std::vector<std::uint8_t>& bytes) const {
    const int file = ::openat(fd_, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool written = file >= 0 && ::write(file, bytes.data(), bytes.size()) ==
                                          static_cast<ssize_t>(bytes.size());
    if (file >= 0) ::close(file);
    return written;
  }
  bool Exists(const char* name) const { return ::faccessat(fd_, name, F_OK, 0) == 0; }

 private:
  std::string path_;
  int fd_ = -1;
};

// Removes what is below an open folder, by descriptors: paths this long cannot be named.
inline void RemoveBelow(int fd) {
  DIR* dir = ::fdopendir(::dup(fd));
  std::vector<std::pair<std::string, bool>> entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") entries.push_back({name, entry->d_type == DT_DIR});
  }
  ::closedir(dir);
  for (const auto& [name, folder] : entries) {
    if (folder) {
      const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
      RemoveBelow(child);
      ::close(child);
    }
    ::unlinkat(fd, name.c_str(), folder ? AT_REMOVEDIR : 0);
  }
}

inline void RemoveBelow(const std::string& root) {
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  RemoveBelow(fd);
  ::close(fd);
}

}  // namespace qorvinta::testing
