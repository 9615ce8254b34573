// The floor for identifying many small files: what qorvinta-identify must do for each name
// and nothing else. Names come one per line from the list file given.
//
//   qorvinta-floor LIST        the system calls of qorvinta-identify's reader: a descriptor
//                              for a folder that the next name shares, fstatat, and for an
//                              ordinary file that is not empty openat, fstat, pread of 2500
//                              bytes, close
//   qorvinta-floor --raw LIST  open by full name, read 2500 bytes, close
//   qorvinta-floor --walk DIR  the system calls of a walk that reads each folder once from
//                              the descriptor it opened (openat relative to the parent,
//                              getdents64 to the end, close), and for each ordinary file
//                              what LIST costs a file in its folder: fstatat, openat, fstat,
//                              pread, close. One process; names are not sorted
//   qorvinta-floor --list DIR  the same walk's folders alone: ordinary files are counted, not
//                              opened (what a recursive run must spend before any file)
//
// Several of these, each on a part of a list, give the floor for several cores: separate
// processes share no descriptor table and no lock.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t HeadSize = 2500;

std::vector<std::string> ReadList(const char* path) {
  std::vector<std::string> names;
  std::FILE* list = std::fopen(path, "rb");
  if (list == nullptr) {
    std::perror(path);
    std::exit(1);
  }
  char* line = nullptr;
  std::size_t capacity = 0;
  ssize_t length = 0;
  while ((length = ::getline(&line, &capacity, list)) > 0) {
    if (line[length - 1] == '\n') --length;
    names.emplace_back(line, static_cast<std::size_t>(length));
  }
  std::free(line);
  std::fclose(list);
  return names;
}

std::size_t Raw(const std::string& name, char* head) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t got = ::read(fd, head, HeadSize);
  ::close(fd);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// The folder of a name up to its last '/', or empty for a name without one (or ending in one).
std::string_view FolderOf(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos || slash + 1 == name.size()) return {};
  return name.substr(0, slash + 1);
}

// Keeps a folder open while consecutive names lie directly in it, as the reader does.
class Folders {
 public:
  ~Folders() {
    if (fd_ >= 0) ::close(fd_);
  }
  int For(const std::string& name, const std::string* next, const char*& relative) {
    relative = name.c_str();
    const std::string_view folder = FolderOf(name);
    if (folder.empty()) return AT_FDCWD;
    const bool cached = fd_ >= 0 && folder == folder_;
    if (!cached) {
      if (next == nullptr || FolderOf(*next) != folder) return AT_FDCWD;
      if (fd_ >= 0) ::close(fd_);
      folder_.assign(folder);
      fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (fd_ < 0) {
        folder_.clear();
        return AT_FDCWD;
      }
    }
    relative = name.c_str() + folder.size();
    return fd_;
  }

 private:
  int fd_ = -1;
  std::string folder_;
};

std::size_t InFolder(int dir, const char* name, char* head) {
  struct stat st {};
  if (::fstatat(dir, name, &st, 0) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return 0;
  const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat opened {};
  ssize_t got = -1;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) got = ::pread(fd, head, HeadSize, 0);
  ::close(fd);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t LikeTheReader(Folders& folders, const std::string& name, const std::string* next,
                          char* head) {
  const char* relative = nullptr;
  const int dir = folders.For(name, next, relative);
  return InFolder(dir, relative, head);
}

// Depth first below the open folder dir; closes it. Without a head, files are counted only.
unsigned long long Walk(int dir, char* head, std::vector<char>& buffer) {
  unsigned long long total = 0;
  std::vector<std::string> folders;
  for (;;) {
    const ssize_t got = ::getdents64(dir, buffer.data(), buffer.size());
    if (got <= 0) break;
    for (ssize_t offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
      offset += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (entry->d_type == DT_DIR) {
        folders.emplace_back(name);
      } else if (entry->d_type == DT_REG || entry->d_type == DT_LNK) {
        total += head != nullptr ? InFolder(dir, entry->d_name, head) : 1;
      }
    }
  }
  for (const std::string& name : folders) {
    const int child = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (child >= 0) total += Walk(child, head, buffer);
  }
  ::close(dir);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const bool raw = argc == 3 && std::strcmp(argv[1], "--raw") == 0;
  const bool list_only = argc == 3 && std::strcmp(argv[1], "--list") == 0;
  const bool walk = list_only || (argc == 3 && std::strcmp(argv[1], "--walk") == 0);
  if (argc != 2 && !raw && !walk) {
    std::fprintf(stderr, "usage: qorvinta-floor [--raw] LIST | --walk DIR | --list DIR\n");
    return 2;
  }
  if (walk) {
    char head[HeadSize];
    std::vector<char> buffer(64 * 1024);
    const int root = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
      std::perror(argv[2]);
      return 1;
    }
    std::printf("%llu\n", Walk(root, list_only ? nullptr : head, buffer));
    return 0;
  }
  const std::vector<std::string> names = ReadList(argv[argc - 1]);
  char head[HeadSize];
  unsigned long long total = 0;
  Folders folders;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string* next = i + 1 < names.size() ? &names[i + 1] : nullptr;
    total += raw ? Raw(names[i], head) : LikeTheReader(folders, names[i], next, head);
  }
  std::printf("%llu\n", total);
  return 0;
}
