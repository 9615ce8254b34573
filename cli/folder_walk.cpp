#include "cli/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/folder_listing.h"
#include "platform/worker_thread.h"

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
  bool link;  // a symbolic link, whatever it leads to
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

// Whether an entry is a folder to walk, a file to report, a symbolic link to report if it
// leads to an ordinary file, or none of these.
enum class EntryType { Folder, File, Link, Neither };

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
  // Where a link leads is looked up by whoever classifies it, which looks the name up anyway:
  // following each link here took a tenth of the time of reading the folders of /usr/share.
  return EntryType::Link;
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
                             found == EntryType::Folder, found == EntryType::Link});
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

namespace {

// The walk of WalkFolder below the folder name of the folder open as parent_fd (AT_FDCWD for
// a path), opened with flags. False when on_file ended the walk.
bool WalkSubtree(int parent_fd, const std::string& name_in_parent, const std::string& root,
                 int root_flags, const std::function<bool(const WalkedFile&)>& on_file,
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
        ::openat(folder ? fd() : parent_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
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

  enter(name_in_parent.c_str(), root, root_flags);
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
    if (!on_file(WalkedFile{path, folder, entry.link})) return false;
  }
  return true;
}

}  // namespace

void WalkFolder(const std::string& root, const std::function<bool(const WalkedFile&)>& on_file,
                const std::function<void(const std::string&)>& on_unreadable,
                std::size_t held_levels) {
  WalkSubtree(AT_FDCWD, root, root, 0, on_file, on_unreadable, held_levels);
}

namespace {

struct FolderNode;

// What one thread found listing a folder node; the node's own once published, if it comes
// first.
struct Listing {
  enum class Outcome { Read, PassedOver, Unreadable, Failed };

  Outcome outcome = Outcome::Read;
  std::exception_ptr failure;
  SharedFolder folder;
  Level level;  // its entries; the walk's thread keeps its place in them
  // A node for each folder entry, in their order (none at the deepest level of nodes: the
  // walk's thread walks below it itself).
  std::vector<std::shared_ptr<FolderNode>> subfolders;
};

// A folder of a walk that lists folders on several threads: listed (opened relative to its
// parent and read) by whichever thread comes first, and walked by the walk's thread in its
// turn.
struct FolderNode {
  // Begun by the thread that claimed it; while a lister has it begun, the walk's thread may
  // list it too, and whichever finishes first publishes its listing.
  enum State : int { Unlisted, Begun, Publishing, Listed };

  FolderNode(SharedFolder parent_folder, std::string_view entry_name, std::size_t node_depth)
      : name(entry_name), depth(node_depth), parent_(std::move(parent_folder)) {}

  // The folder it is in: null for the root, looked up as a path, and once it is listed. Under
  // a lock: a lister that lost the race to list it may still be about to read it as the
  // winner lets go of it.
  SharedFolder Parent() const {
    std::lock_guard lock(parent_mutex_);
    return parent_;
  }
  void LetGoOfParent() {
    SharedFolder parent;
    std::lock_guard lock(parent_mutex_);
    parent.swap(parent_);  // closed, where it is the last, once the lock is let go of
  }

  std::string name;
  std::size_t depth;
  // Its place in the walk: its index among the subfolders of each folder on its way, from the
  // root's down. The walk enters folders in the byte order of these.
  std::vector<std::uint32_t> place;
  // Whether its size says it holds more entries than most folders: it is listed before the
  // others, as reading it takes long.
  bool large = false;
  std::atomic<int> state{Unlisted};
  // Written only by the thread that publishes it, before the state becomes Listed, and read
  // only after it is seen so.
  Listing listed;
  std::size_t next_subfolder = 0;  // of listed.subfolders

 private:
  mutable std::mutex parent_mutex_;
  SharedFolder parent_;
};

using NodeRef = std::shared_ptr<FolderNode>;

// Levels whose folders one lister lists first, breadth first, the root's subfolders: a tree's
// largest folders are seldom far below them, and once these are listed the sizes of the next
// level are known. The other listers keep to the walk's order, which the walk needs first.
constexpr std::size_t ShallowLevels = 1;
// Levels whose folders are looked at for their size when their parent is listed.
constexpr std::size_t SizedLevels = 2;
// A folder this large holds some thousands of entries (ext4 gives each block of entries 4 KiB;
// other systems count the bytes of the names): reading it takes milliseconds, during which
// the walk, once there, waits. A folder of 18,369 manual pages, reached in the walk's order,
// kept it waiting 10-20 ms.
constexpr off_t LargeFolderBytes = 32 * 1024;

// The size of the folder name in the folder open as parent_fd, or -1 where it is no folder
// (any longer) or cannot be looked at.
off_t FolderBytes(int parent_fd, const char* name) {
  struct stat st {};
  return ::fstatat(parent_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
             ? st.st_size
             : -1;
}

// Opens and reads the node's folder in parent (null for the root) into listing; the nodes of
// its subfolders are added to made too. The node itself is only read.
void ListNode(FolderEntryReader& reader, const FolderNode& node, const SharedFolder& parent,
              std::size_t node_levels, Listing& listing, std::vector<NodeRef>& made) {
  try {
    const int fd =
        ::openat(parent ? parent->fd() : AT_FDCWD, node.name.c_str(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | (node.depth == 0 ? 0 : O_NOFOLLOW));
    if (fd < 0) {
      // Replaced by something that is not a folder since it was listed: passed over.
      listing.outcome = errno == ENOTDIR || errno == ELOOP ? Listing::Outcome::PassedOver
                                                           : Listing::Outcome::Unreadable;
      return;
    }
    listing.folder = std::make_shared<const OpenFolder>(fd);
    if (!ReadEntries(reader, fd, listing.level)) {
      listing.folder = nullptr;
      listing.outcome = Listing::Outcome::Unreadable;
      return;
    }
    if (node.depth + 1 >= node_levels) return;
    const bool sized = node.depth + 1 <= SizedLevels;
    for (const Entry& entry : listing.level.entries) {
      if (!entry.folder) continue;
      auto subfolder =
          std::make_shared<FolderNode>(listing.folder, listing.level.NameOf(entry), node.depth + 1);
      if (sized) subfolder->large = FolderBytes(fd, subfolder->name.c_str()) >= LargeFolderBytes;
      subfolder->place.reserve(node.place.size() + 1);
      subfolder->place = node.place;
      subfolder->place.push_back(static_cast<std::uint32_t>(listing.subfolders.size()));
      listing.subfolders.push_back(subfolder);
      made.push_back(std::move(subfolder));
    }
  } catch (...) {
    listing = Listing();
    made.clear();
    listing.outcome = Listing::Outcome::Failed;
    listing.failure = std::current_exception();
  }
}

// Claims a node for the calling thread to list: false when another thread has.
bool Claim(FolderNode& node) {
  int unlisted = FolderNode::Unlisted;
  return node.state.compare_exchange_strong(unlisted, FolderNode::Begun, std::memory_order_acq_rel);
}

// Makes listing the node's, unless another thread's listing came first: false then.
bool Publish(FolderNode& node, Listing& listing) {
  int begun = FolderNode::Begun;
  if (!node.state.compare_exchange_strong(begun, FolderNode::Publishing,
                                          std::memory_order_acq_rel)) {
    return false;
  }
  node.listed = std::move(listing);
  node.LetGoOfParent();
  node.state.store(FolderNode::Listed, std::memory_order_release);
  node.state.notify_all();
  return true;
}

// Threads that list the folders the walk will enter, ahead of it: of the folders known and
// not yet listed, always the first in the walk's order, so that the folders listed are
// mostly the next it enters, however many listers finish in whatever order. Folders listed and not
// yet entered are bounded; a listing that the walk needs before any lister came to it the walk
// lists itself.
class FolderListers {
 public:
  FolderListers(const ListedAhead& how, std::function<void(std::string_view)> before_listing)
      : most_ahead_(how.most_ahead),
        node_levels_(how.node_levels),
        before_listing_(std::move(before_listing)) {
    try {
      for (unsigned i = 0; i < how.listers; ++i) {
        threads_.emplace_back([this, i] { Run(/*scout=*/i == 0); });
      }
    } catch (const std::system_error&) {
      // Fewer listers, or none: the walk lists what none took.
    } catch (...) {
      Stop();  // the listers started end before they are joined
      throw;
    }
    // Read by listers only once they list what the walk queued after this.
    listing_ = !threads_.empty();
  }
  FolderListers(const FolderListers&) = delete;
  FolderListers& operator=(const FolderListers&) = delete;
  ~FolderListers() {
    Stop();
    threads_.clear();  // joins them
  }

  // Ends a listing of the walk's thread (begun by ClaimForWalk or BeginOwnListing): queues
  // the nodes it made, the first of the walk first.
  void EndOwnListing(std::vector<NodeRef>& made) {
    if (!listing_) {
      made.clear();
      return;
    }
    std::size_t wake = 0;
    bool all = false;
    std::vector<std::uint32_t> place;
    if (!made.empty()) PlaceOfFirst(made, place);
    {
      std::lock_guard lock(mutex_);
      // The walk's first listing is the root's, whether or not it has subfolders.
      root_listed_ = true;
      if (all_listed_) {
        made.clear();  // a node whose queueing failed: the walk lists those below it too
      } else if (!made.empty()) {
        wake = std::min(sleeping_, made.size());
        all = wake == sleeping_;
        Push(made, place);
      }
      --listings_;
      if (!all_listed_ && EveryFolderListed()) {
        // Also to the listers asleep while throttled, which are not counted as sleeping.
        all_listed_ = true;
        wake = 1;
        all = true;
      }
    }
    if (wake == 0) return;
    if (all) {
      changed_.notify_all();
    } else {
      for (std::size_t i = 0; i < wake; ++i) changed_.notify_one();
    }
  }

  // Nodes the walk is done with, to be freed by a lister: their entries and the nodes below
  // them were allocated there, and freeing memory of another thread's arena from the walk's
  // thread waits for that arena's lock whenever its lister allocates. Called by the walk's
  // thread, which frees them itself while no lister runs or too many wait.
  void Retire(std::vector<NodeRef>& done) {
    if (done.empty()) return;
    if (listing_) {
      std::lock_guard lock(mutex_);
      if (!all_listed_ && retired_.size() < MostRetired) {
        retired_.insert(retired_.end(), std::make_move_iterator(done.begin()),
                        std::make_move_iterator(done.end()));
        done.clear();
        return;
      }
    }
    done.clear();
  }

  // The node listed, here when no lister had begun it, or when the lister that has is slow
  // to list it: a lister that lost its processor (to another thread, or to the host of a
  // virtual machine) kept the walk waiting milliseconds for folders of a few entries, which
  // the walk lists in microseconds. Called by the walk's thread.
  void Await(FolderEntryReader& reader, FolderNode& node, std::vector<NodeRef>& made) {
    if (ClaimForWalk(node)) {
      Listing listing;
      ListNode(reader, node, node.Parent(), node_levels_, listing, made);
      Publish(node, listing);
      EndOwnListing(made);
      return;
    }
    // A lister is at it: a folder takes some microseconds, well worth a short spin.
    const auto start = std::chrono::steady_clock::now();
    std::chrono::nanoseconds patience = LeastPatience;
    bool sized = false;
    while (node.state.load(std::memory_order_acquire) == FolderNode::Begun) {
      if (std::chrono::steady_clock::now() - start < patience) {
        for (int spins = 0; spins < 64; ++spins) {
          if (node.state.load(std::memory_order_relaxed) != FolderNode::Begun) break;
        }
        continue;
      }
      if (!sized) {
        sized = true;
        const std::chrono::nanoseconds time = PatienceFor(node);
        if (time == NoTakingOver) {
          SleepUntilListed(node);
          break;
        }
        patience = std::max(patience, time);
        continue;
      }
      if (!TakeOver(reader, node, made)) SleepUntilListed(node);
      break;
    }
    // Publishing takes a few moves, unless the thread at it loses its processor.
    for (int spins = 0; node.state.load(std::memory_order_acquire) != FolderNode::Listed; ++spins) {
      if (spins == SpinsWhilePublishing) SleepUntilListed(node);
    }
    Entered();  // a lister claimed it, and counted it ahead
  }

 private:
  // How long the walk waits for a lister at least before it lists the folder itself, and how
  // long a listing takes for each byte of a folder's entries, with room to spare (/usr/share
  // here: 0.7 us an entry, some 20 ns a byte of ext4's blocks).
  static constexpr std::chrono::microseconds LeastPatience{150};
  static constexpr std::chrono::nanoseconds PatiencePerByte{40};
  static constexpr std::chrono::nanoseconds NoTakingOver = std::chrono::nanoseconds::max();
  static constexpr int SpinsWhilePublishing = 1024;

  // How long the walk waits for the lister of the node before it lists the node itself:
  // a large folder it leaves to the lister, which is the nearer to done.
  static std::chrono::nanoseconds PatienceFor(const FolderNode& node) {
    const SharedFolder parent = node.Parent();
    if (!parent) return std::chrono::nanoseconds(0);  // listed meanwhile
    if (node.large) return NoTakingOver;
    const off_t bytes = FolderBytes(parent->fd(), node.name.c_str());
    if (bytes < 0) return std::chrono::nanoseconds(0);  // as quick for the walk as for the lister
    if (bytes >= LargeFolderBytes) return NoTakingOver;
    return PatiencePerByte * bytes;
  }

  // Lists a node a lister has begun; true when this listing came first. Not for a large
  // folder.
  bool TakeOver(FolderEntryReader& reader, FolderNode& node, std::vector<NodeRef>& made) {
    const SharedFolder parent = node.Parent();
    if (!parent) return false;  // published meanwhile
    BeginOwnListing();
    Listing listing;
    ListNode(reader, node, parent, node_levels_, listing, made);
    const bool first = Publish(node, listing);
    if (!first) made.clear();
    EndOwnListing(made);
    return first;
  }

  // Claims a node for the walk's thread to list itself, counted among the listings under
  // way. false when another thread has claimed it.
  bool ClaimForWalk(FolderNode& node) {
    if (!listing_) return Claim(node);
    if (node.state.load(std::memory_order_acquire) != FolderNode::Unlisted) return false;
    std::lock_guard lock(mutex_);
    if (!Claim(node)) return false;
    ++listings_;
    return true;
  }

  // Counts a listing of the walk's thread among those under way.
  void BeginOwnListing() {
    if (!listing_) return;
    std::lock_guard lock(mutex_);
    ++listings_;
  }

  // Whether every folder known is listed and no listing is under way, so that none can become
  // known: the listers are done, and end, long before the walk is (they are ahead of it).
  // Ending with the walk, they kept it waiting 2-12 ms for their threads to end, with the
  // last batch still in hand. Under the lock.
  // Before the root is listed, no listing is under way and none is known, yet all are to come.
  bool EveryFolderListed() const { return root_listed_ && listings_ == 0 && waiting_.empty(); }

  static void SleepUntilListed(FolderNode& node) {
    for (int state = node.state.load(std::memory_order_acquire); state != FolderNode::Listed;
         state = node.state.load(std::memory_order_acquire)) {
      node.state.wait(state, std::memory_order_acquire);
    }
  }

  // Nodes retired and not yet freed at most: beyond them the walk's thread frees its own.
  static constexpr std::size_t MostRetired = 512;

  // Which folders are listed first: large ones, then the rest; each in the walk's order.
  enum Rank : int { Large, InOrder };

  // Subfolders of a listed folder, in their order, and the first of them not yet taken; or a
  // large one of them alone (it stays among its siblings too, and whoever comes second to it
  // finds it taken).
  struct Siblings {
    std::vector<NodeRef> nodes;
    std::size_t next = 0;
    // The place of nodes[next], kept here: the heap compares places under the lock, and
    // the nodes themselves were written on other cores.
    std::vector<std::uint32_t> place;
    int rank = InOrder;
  };

  // Ordered by rank, then by the first sibling not yet taken: the heap's top holds the first
  // folder of the walk still to list among those of the first rank. A folder comes after the
  // untaken siblings before it, and before those after it; the nodes found in it come as
  // siblings of their own.
  static bool LaterInTheWalk(const Siblings& a, const Siblings& b) {
    if (a.rank != b.rank) return a.rank > b.rank;
    return a.place > b.place;
  }

  // Queues the nodes of one listing; made is left empty. Called under the lock, place made
  // beforehand. A node that cannot be queued for want of memory the walk lists itself when it
  // comes to it.
  void Push(std::vector<NodeRef>& made, std::vector<std::uint32_t>& place) {
    try {
      for (const NodeRef& node : made) {
        if (!node->large) continue;
        waiting_.push_back(Siblings{{node}, 0, node->place, Large});
        std::push_heap(waiting_.begin(), waiting_.end(), LaterInTheWalk);
      }
      if (made.front()->depth <= ShallowLevels) {
        shallow_.insert(shallow_.end(), made.begin(), made.end());
      }
      waiting_.push_back(Siblings{std::move(made), 0, std::move(place), InOrder});
      std::push_heap(waiting_.begin(), waiting_.end(), LaterInTheWalk);
    } catch (...) {
    }
    made.clear();
  }

  // The first node of the walk still to list, taken from the queue, under the lock; the queue
  // is not empty.
  NodeRef PopFirst() {
    std::pop_heap(waiting_.begin(), waiting_.end(), LaterInTheWalk);
    Siblings& first = waiting_.back();
    NodeRef node = std::move(first.nodes[first.next++]);
    if (first.next == first.nodes.size()) {
      waiting_.pop_back();
    } else {
      // Siblings differ in their last index alone.
      first.place.back() = first.nodes[first.next]->place.back();
      std::push_heap(waiting_.begin(), waiting_.end(), LaterInTheWalk);
    }
    return node;
  }

  // The place of the first of made, for Push, copied before the lock is taken; made is not
  // empty. Without memory for it, made is left empty: the walk lists those itself.
  static void PlaceOfFirst(std::vector<NodeRef>& made, std::vector<std::uint32_t>& place) {
    try {
      place = made.front()->place;
    } catch (const std::bad_alloc&) {
      made.clear();
    }
  }

  // A node a lister listed is entered: one fewer is ahead.
  void Entered() {
    const std::size_t ahead = ahead_.fetch_sub(1, std::memory_order_seq_cst) - 1;
    if (ahead > most_ahead_ / 2 || !throttled_.load(std::memory_order_seq_cst)) return;
    {
      std::lock_guard lock(mutex_);
      throttled_ = false;
    }
    changed_.notify_all();
  }

  // The next node for a lister, or null when stopping; the nodes retired meanwhile are moved
  // to to_free, to be freed outside the lock.
  // made: the nodes the lister made with its last listing, queued first under the same lock.
  // scout: the lister that lists the shallow levels first.
  // listed: whether the lister's last node is done with.
  NodeRef Take(std::vector<NodeRef>& made, std::vector<NodeRef>& to_free, bool scout, bool listed) {
    std::size_t wake = 0;
    std::vector<std::uint32_t> place;
    if (!made.empty()) PlaceOfFirst(made, place);
    std::unique_lock lock(mutex_);
    if (to_free.empty()) to_free.swap(retired_);
    if (!made.empty()) {
      // This lister takes one of them: the others are for those asleep, woken once the lock
      // is let go of, so that they do not wait for it on waking.
      wake = std::min(sleeping_, made.size() - 1);
      Push(made, place);
    }
    if (listed) --listings_;
    for (;;) {
      if (stopping_ || all_listed_) return nullptr;
      if (throttled_) {
        changed_.wait(lock, [&] { return stopping_ || all_listed_ || !throttled_; });
        continue;
      }
      if (ahead_.load(std::memory_order_seq_cst) >= most_ahead_) {
        // Woken once half of those ahead are entered. Either the walk's thread sees the
        // flag, or this one sees what it entered.
        throttled_.store(true, std::memory_order_seq_cst);
        if (ahead_.load(std::memory_order_seq_cst) <= most_ahead_ / 2) throttled_ = false;
        continue;
      }
      // Folders out of the walk's order are listed only while those ahead of it leave room
      // for the ones it comes to next: with few descriptors to spare (a limit of 1,024 lets
      // 128 be listed ahead), the root's subfolders alone took all of it, and the walk listed
      // most folders itself.
      const bool out_of_order = ahead_.load(std::memory_order_seq_cst) < most_ahead_ / 2;
      NodeRef node = scout && out_of_order ? TakeShallow() : nullptr;
      if (!node && !out_of_order) DropLargeOnTop();
      if (!node && waiting_.empty()) {
        if (EveryFolderListed()) {
          all_listed_ = true;
          lock.unlock();
          changed_.notify_all();
          return nullptr;
        }
        ++sleeping_;
        changed_.wait(lock, [&] { return stopping_ || all_listed_ || !waiting_.empty(); });
        --sleeping_;
        continue;
      }
      if (!node) node = PopFirst();
      if (!Claim(*node)) continue;  // listed already: by the walk's thread, or taken before
      ++listings_;
      ahead_.fetch_add(1, std::memory_order_seq_cst);
      lock.unlock();
      for (std::size_t i = 0; i < wake; ++i) changed_.notify_one();
      return node;
    }
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      throttled_ = false;
    }
    changed_.notify_all();
  }

  // Takes the large folders on top of the queue off it; under the lock. Each is also among its
  // siblings, where it is listed in the walk's order.
  void DropLargeOnTop() {
    while (!waiting_.empty() && waiting_.front().rank == Large) {
      std::pop_heap(waiting_.begin(), waiting_.end(), LaterInTheWalk);
      waiting_.pop_back();
    }
  }

  // The first node of the shallow levels not yet taken, or null; under the lock. Each is also
  // among its siblings, and whoever comes second to it finds it taken.
  NodeRef TakeShallow() {
    while (next_shallow_ < shallow_.size()) {
      NodeRef node = std::move(shallow_[next_shallow_++]);
      if (node->state.load(std::memory_order_relaxed) == FolderNode::Unlisted) return node;
    }
    shallow_.clear();
    next_shallow_ = 0;
    return nullptr;
  }

  void Run(bool scout) {
    FolderEntryReader reader;
    std::vector<NodeRef> made;
    std::vector<NodeRef> to_free;
    bool listed = false;
    while (NodeRef node = Take(made, to_free, scout, listed)) {
      listed = true;
      to_free.clear();
      // Null once the walk's thread has listed it instead.
      const SharedFolder parent = node->Parent();
      if (!parent) continue;
      if (before_listing_) before_listing_(node->name);
      Listing listing;
      ListNode(reader, *node, parent, node_levels_, listing, made);
      // Its subfolders are queued as the next node is taken: the walk comes to them only
      // after the files before them, and lists one itself if it gets there first.
      if (!Publish(*node, listing)) made.clear();
    }
  }

  const std::size_t most_ahead_;
  const std::size_t node_levels_;
  const std::function<void(std::string_view)> before_listing_;
  std::atomic<std::size_t> ahead_{0};  // listed by listers, not yet entered by the walk

  std::mutex mutex_;
  std::condition_variable changed_;  // nodes queued, the walk caught up, or stopping
  std::vector<Siblings> waiting_;    // to be listed: a heap, by rank and then the walk's order
  std::vector<NodeRef> shallow_;     // those of the shallow levels, in the walk's order
  std::size_t next_shallow_ = 0;     // the first of them not yet taken
  std::vector<NodeRef> retired_;     // walked, to be freed by the next lister that takes a node
  std::size_t sleeping_ = 0;         // listers waiting for nodes
  std::size_t listings_ = 0;         // claimed, and their subfolders not yet queued
  bool root_listed_ = false;
  bool all_listed_ = false;  // and so the listers end
  std::atomic<bool> throttled_{false};
  bool stopping_ = false;
  bool listing_ = false;               // whether any lister runs
  std::vector<WorkerThread> threads_;  // last: started once everything above is set up
};

// Nodes walked that are retired together: the listers' lock taken once for that many.
constexpr std::size_t RetiredAtOnce = 64;
// Entries a node retired with its entries holds at most.
constexpr std::size_t MostEntriesRetired = 1024;

// Where the walk's thread is in a folder of the listed walk.
struct Frame {
  NodeRef node;
  std::string path;  // with its final '/'
};

}  // namespace

void WalkFolderListedAhead(const std::string& root,
                           const std::function<bool(const WalkedFile&)>& on_file,
                           const std::function<void(const std::string&)>& on_unreadable,
                           const ListedAhead& how,
                           const std::function<void(std::string_view)>& before_listing) {
  if (how.listers == 0 || how.node_levels == 0 || how.most_ahead == 0) {
    WalkFolder(root, on_file, on_unreadable, how.held_levels);
    return;
  }
  FolderListers listers(how, before_listing);
  FolderEntryReader reader;
  std::vector<NodeRef> made;
  std::vector<Frame> frames;
  std::vector<NodeRef> done;  // walked, retired a few at a time

  // Enters the folder of a node once it is listed; false when on_file ended the walk.
  const auto enter = [&](NodeRef node, std::string path) {
    listers.Await(reader, *node, made);
    switch (node->listed.outcome) {
      case Listing::Outcome::Read:
        break;
      case Listing::Outcome::PassedOver:
        return;
      case Listing::Outcome::Unreadable:
        on_unreadable(path);
        return;
      case Listing::Outcome::Failed:
        std::rethrow_exception(node->listed.failure);
    }
    if (!path.ends_with('/')) path += '/';
    frames.push_back(Frame{std::move(node), std::move(path)});
  };

  enter(std::make_shared<FolderNode>(nullptr, root, 0), root);
  std::string path;  // reused for every file
  while (!frames.empty()) {
    Frame& top = frames.back();
    FolderNode& node = *top.node;
    Listing& listed = node.listed;
    Level& level = listed.level;
    if (level.next == level.entries.size()) {
      // Its folder is let go of now: the folders held open stay bounded. So do the entries
      // retired: those of a large folder are freed here, one free among that many files.
      listed.folder = nullptr;
      if (level.entries.size() > MostEntriesRetired) listed.level = Level();
      done.push_back(std::move(top.node));
      frames.pop_back();
      if (done.size() == RetiredAtOnce) listers.Retire(done);
      continue;
    }
    const Entry& entry = level.entries[level.next++];
    path.assign(top.path).append(level.NameOf(entry));
    if (!entry.folder) {
      if (!on_file(WalkedFile{path, listed.folder, entry.link})) return;
      continue;
    }
    if (listed.subfolders.empty()) {
      // Below the levels of nodes the walk goes on alone.
      if (!WalkSubtree(listed.folder->fd(), std::string(level.NameOf(entry)), path, O_NOFOLLOW,
                       on_file, on_unreadable, how.held_levels)) {
        return;
      }
      continue;
    }
    NodeRef child = std::move(listed.subfolders[node.next_subfolder++]);
    enter(std::move(child), path);  // top may move
  }
}

namespace {

// Levels of the walk held open at most: deeper ones are climbed back to by "..".
constexpr std::size_t MostHeldLevels = 16;
// Folders listed ahead of the walk at most: enough to keep the listers busy.
constexpr std::size_t MostListedAhead = 4096;

}  // namespace

// A half for the folders listed ahead, an eighth for each of the levels listed ahead and the
// levels below them.
ListedAhead ListedAheadWithin(std::size_t folders, unsigned listers) {
  const std::size_t levels = std::min<std::size_t>(folders / 8, MostHeldLevels);
  return {.listers = listers,
          .most_ahead = std::min<std::size_t>(folders / 2, MostListedAhead),
          .node_levels = levels,
          .held_levels = levels};
}

}  // namespace qorvinta
