#include "settings/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "platform/durable_file.h"
#include "platform/file_operations.h"

namespace qorvinta {

namespace {

// Holds the folder of a settings file locked while one write reads, changes and replaces
// the file, so that two programs writing at once each keep the other's change. A writer
// holds the lock for milliseconds; one that holds it longer is stuck, and must not block
// this program (its exit writes the settings). So the wait is bounded, and where the folder
// cannot be locked in time, or at all, the write goes ahead unlocked: the rename still keeps
// it whole.
//
// The lock is not handed over in turn: a program that writes again at once takes it back
// before a waiter wakes, so a waiter can lose the race for seconds to writers that are all
// at work. A file that keeps changing shows that, and the patience starts again each time,
// up to a limit no run of writes at the exit should reach.
class FolderLock {
 public:
  static constexpr std::chrono::milliseconds Patience{2000};
  static constexpr std::chrono::seconds MostPatience{60};

  FolderLock(const std::string& folder, const std::string& file)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    const auto start = std::chrono::steady_clock::now();
    auto deadline = start + Patience;
    FileState seen = StateOf(file);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      const bool busy = errno == EWOULDBLOCK || errno == EINTR;
      const auto now = std::chrono::steady_clock::now();
      if (const FileState state = StateOf(file); state != seen) {
        seen = state;
        deadline = std::min(now + Patience, start + MostPatience);
      }
      if (!busy || now >= deadline) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }
  bool Held() const { return fd_ >= 0; }

 private:
  // What changes whenever a writer replaces or rewrites the file.
  struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    std::int64_t changed_ns = 0;
    bool operator==(const FileState&) const = default;
  };
  static FileState StateOf(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, st.st_size,
            std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec};
  }

  int fd_;
};

// Replaces the settings file by text, keeping its permissions. With the folder locked only one
// writer is at work, so the temporary file may have a fixed name: one that a killed writer left
// there is simply replaced. Unlocked, each writer takes a name of its own.
bool ReplaceSettingsFile(const std::string& path, std::string_view text, const FolderLock& lock) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists) {
    // A file marked read-only stays unwritten, even for a user whom the system would let.
    if (IsMarkedReadOnly(st.st_mode)) return false;
    if (::access(path.c_str(), W_OK) != 0) return false;
  }
  return ReplaceFileDurably(path, text, exists ? (st.st_mode & 07777) : 0644,
                            lock.Held() ? TemporaryName::Fixed : TemporaryName::Unique);
}

// The file a write goes to: a settings file reached through symbolic links is written where
// they point, so the links stay, also when nothing is there yet (a dangling link). Links in
// a loop give a link, which the write then cannot read.
std::string WriteTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {  // the kernel's own limit
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(current, error).string();
    if (error || target.empty()) break;
    current = target.front() == '/' ? target : ContainingFolder(current) + "/" + target;
  }
  return current;
}

}  // namespace

SettingsWriteError::SettingsWriteError(const std::string& path)
    : std::runtime_error(path + " に書き込めません") {}

SettingsReadError::SettingsReadError(const std::string& path)
    : std::runtime_error(path + " を読み込めません") {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view default_value) const {
  std::string text;
  const FileRead read = ReadOrdinaryFile(path_, SettingsFileCap, text);
  if (read == FileRead::Refused && unreadable_ == Unreadable::Raises) {
    throw SettingsReadError(path_);
  }
  std::string value;
  if (read == FileRead::Done && FindIniEntry(text, section, key, value)) return value;
  return std::string(default_value);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t default_value) const {
  std::int32_t value = 0;
  return ParseIniInteger(ReadString(section, key, ""), value) ? value : default_value;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  value = value.substr(0, value.find_first_of("\r\n"));
  const std::string target = WriteTarget(path_);
  const std::string folder = ContainingFolder(target);
  MakeFolders(folder, 0755);  // a folder that cannot be made fails the write below
  const FolderLock lock(folder, target);

  // What is there and cannot be read in full (not an ordinary file, over the limit) must not
  // be replaced by a file that holds little more than this one entry.
  std::string text;
  if (ReadOrdinaryFile(target, SettingsFileCap, text) == FileRead::Refused ||
      !ReplaceSettingsFile(target, WithIniEntry(text, section, key, value), lock)) {
    throw SettingsWriteError(path_);
  }
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

}  // namespace qorvinta
