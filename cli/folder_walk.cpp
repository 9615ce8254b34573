#include "cli/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/folder_listing.h"

namespace qorvinta {

namespace {

// An entry of a level: its name lies in the level's names, ended by a NUL.
struct Entry {
  // The first eight bytes of the name as one number that sorts as they do (zeros after a
  // shorter name, which no name holds): most names differ there.
  std::uint64_t key;
  std::uint32_t offset;
  std::uint32_t length;
  bool folder;
};

// A folder of the walk and the entries still to visit.
struct Level {
  std::string path;  // with its final '/'
  dev_t device = 0;
  ino_t inode = 0;
  std::string names;  // of every entry, one after another: no allocation per entry
  std::vector<Entry> entries;
  std::size_t next = 0;
  // The folder itself, for the first levels: the walk climbs back to it without a lookup.
  SharedFolder held;

  std::string_view NameOf(const Entry& entry) const {
    return std::string_view(names).substr(entry.offset, entry.length);
  }
};

// Whether an entry is a folder to walk, a file to report, or neither.
enum class EntryType { Folder, File, Neither };

EntryType TypeOf(int folder_fd, const char* name, unsigned char type) {
  if (type == DT_DIR) return EntryType::Folder;
  if (type == DT_REG) return EntryType::File;
  if (type != DT_LNK && type != DT_UNKNOWN) return EntryType::Neither;
  struct stat st {};
  if (type == DT_UNKNOWN) {
    if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return EntryType::Neither;
    }
    if (S_ISDIR(st.st_mode)) return EntryType::Folder;
    if (S_ISREG(st.st_mode)) return EntryType::File;
    if (!S_ISLNK(st.st_mode)) return EntryType::Neither;
  }
  // A link counts only when it leads to an ordinary file.
  if (::fstatat(folder_fd, name, &st, 0) != 0) return EntryType::Neither;
  return S_ISREG(st.st_mode) ? EntryType::File : EntryType::Neither;
}

std::uint64_t SortKeyOf(std::string_view name) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  }
  return key;
}

// Reads the entries of a folder just opened, sorted, from the descriptor the walk holds.
// False when the folder cannot be read.
bool ReadEntries(FolderEntryReader& reader, int fd, Level& level) {
  const bool ok = reader.Read(fd, [&](std::string_view entry, unsigned char type) {
    const auto offset = static_cast<std::uint32_t>(level.names.size());
    level.names.append(entry).push_back('\0');
    const EntryType found = TypeOf(fd, level.names.c_str() + offset, type);
    if (found == EntryType::Neither) {
      level.names.resize(offset);
      return;
    }
    level.entries.push_back({SortKeyOf(entry), offset, static_cast<std::uint32_t>(entry.size()),
                             found == EntryType::Folder});
  });
  // string_view compares bytes as unsigned values: byte order.
  std::sort(level.entries.begin(), level.entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.key != b.key) return a.key < b.key;
    return level.NameOf(a) < level.NameOf(b);
  });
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
                const std::function<void(const std::string&)>& on_unreadable,
                std::size_t held_levels) {
  std::vector<Level> levels;
  FolderEntryReader reader;
  // The folder of levels.back(); the folders of the first held_levels levels stay open too.
  // The files handed on keep theirs open as long as they need it.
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
    // A level held open is climbed back to as it is; one that is not is checked against what
    // its folder was.
    const bool held = levels.size() < held_levels;
    struct stat st {};
    if ((!held && ::fstat(child, &st) != 0) || !ReadEntries(reader, child, level)) {
      ::close(child);
      on_unreadable(path);
      return;
    }
    level.device = st.st_dev;
    level.inode = st.st_ino;
    if (!path.ends_with('/')) path += '/';
    level.path = std::move(path);
    hold(child);
    if (held) level.held = folder;
    levels.push_back(std::move(level));
  };

  // Climbs back to the parent of the folder in hand. A parent that is no longer where the
  // walk came from is reported, and the walk goes on above it.
  const auto leave = [&] {
    levels.pop_back();
    while (!levels.empty()) {
      // Also after a level passed over: a held folder is there as it is.
      if (levels.back().held) {
        folder = levels.back().held;
        return;
      }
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
  // Reused for every file: their capacity grows to the longest path, then no allocation.
  std::string path;
  std::string name;
  while (!levels.empty()) {
    Level& top = levels.back();
    if (top.next == top.entries.size()) {
      leave();
      continue;
    }
    const Entry& entry = top.entries[top.next++];
    path.assign(top.path).append(top.NameOf(entry));
    if (entry.folder) {
      // The level may move as enter adds one: the name is copied first.
      name.assign(top.NameOf(entry));
      enter(name.c_str(), path, O_NOFOLLOW);
      continue;
    }
    if (!on_file(WalkedFile{path, folder})) return;
  }
}

namespace {

// Steps handed over at a time: the taker's lock and wake-ups spread over many files.
constexpr std::size_t StepsPerChunk = 256;
// Chunks of steps waiting at most, whatever folders they hold.
constexpr std::size_t ChunksAhead = 16;
// Levels of the walk held open at most: deeper ones are climbed back to by "..".
constexpr std::size_t MostHeldLevels = 16;

}  // namespace

void WalkSteps::Add(std::string_view path, const SharedFolder& folder) {
  text_.append(path);
  ends_.push_back(text_.size());
  if (folder && folder != folders_.back()) folders_.push_back(folder);
  folder_of_.push_back(folder ? static_cast<std::uint32_t>(folders_.size() - 1) : 0);
}

void WalkSteps::Clear() {
  text_.clear();
  ends_.clear();
  folder_of_.clear();
  folders_.resize(1);
}

// The folders ahead are shared out so that the steps being filled, those queued, those the
// taker has in hand and the levels the walk holds open come to no more than folders_ahead
// together: a quarter for a chunk, three eighths for the queue (or a single chunk, however
// many it holds), an eighth for the levels.
FolderWalkAhead::FolderWalkAhead(std::string root, std::size_t folders_ahead)
    : folders_per_chunk_(std::max<std::size_t>(folders_ahead / 4, 1)),
      folders_queued_(folders_ahead * 3 / 8),
      held_levels_(std::min<std::size_t>(folders_ahead / 8, MostHeldLevels)) {
  thread_ = std::make_unique<WorkerThread>([this, root = std::move(root)] { Walk(root); });
}

FolderWalkAhead::~FolderWalkAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.reset();  // joins it
}

void FolderWalkAhead::Walk(const std::string& root) {
  try {
    WalkFolder(
        root, [this](const WalkedFile& file) { return Step(file.path, file.folder); },
        [this](const std::string& folder) { Step(folder, nullptr); }, held_levels_);
    if (filling_.size() != 0) Publish();
  } catch (...) {
    std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

bool FolderWalkAhead::Step(std::string_view path, const SharedFolder& folder) {
  if (stopping_.load(std::memory_order_relaxed)) return false;
  filling_.Add(path, folder);
  if (filling_.size() < StepsPerChunk && filling_.folders() < folders_per_chunk_) return true;
  return Publish();
}

bool FolderWalkAhead::Publish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    return stopping_ || queue_.empty() ||
           (queue_.size() < ChunksAhead && queued_folders_ + filling_.folders() <= folders_queued_);
  });
  if (stopping_) return false;
  queued_folders_ += filling_.folders();
  queue_.push_back(std::move(filling_));
  filling_ = WalkSteps();
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  changed_.notify_all();
  return true;
}

bool FolderWalkAhead::Next(WalkSteps& steps) {
  steps.Clear();  // lets go of its folders before more are counted
  std::unique_lock lock(mutex_);
  if (spare_.size() < ChunksAhead) {
    spare_.push_back(std::move(steps));
    steps = WalkSteps();
  }
  changed_.wait(lock, [&] { return !queue_.empty() || ended_; });
  if (queue_.empty()) {
    if (failure_) std::rethrow_exception(failure_);
    return false;
  }
  steps = std::move(queue_.front());
  queue_.pop_front();
  // Counted off when handed over: the taker keeps its own count of the folders in work.
  queued_folders_ -= steps.folders();
  lock.unlock();
  changed_.notify_all();
  return true;
}

}  // namespace qorvinta
