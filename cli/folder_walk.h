#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/open_folder.h"
#include "platform/worker_thread.h"

namespace qorvinta {

// A file the walk found: its path from the root (its last component is its name in the
// folder), and its folder as the walk opened it. Whoever keeps the folder reads and renames
// the file where the walk found it, whatever is done meanwhile to the path.
struct WalkedFile {
  const std::string& path;
  const SharedFolder& folder;
};

// Walks the folder depth first: every entry in byte order of its name, hidden ones included.
// on_file gets every ordinary file below the folder (symbolic links to files followed), and
// ends the walk by returning false;
// symbolic links to folders are not followed, and FIFOs, sockets, devices and dangling links
// are passed over. on_unreadable gets the path of each folder that cannot be opened or read;
// the walk goes on with the rest. Each folder is opened relative to its parent, and only the
// folder in hand and those of the first held_levels levels are held open (from deeper ones
// the walk climbs back by ".." and checks it lands where it came from), so neither the depth
// of the tree nor the length of its paths limits the walk.
void WalkFolder(const std::string& root, const std::function<bool(const WalkedFile&)>& on_file,
                const std::function<void(const std::string&)>& on_unreadable,
                std::size_t held_levels = 0);

// How WalkFolderListedAhead shares its work out.
struct ListedAhead {
  unsigned listers = 0;         // threads that list folders besides the walk's own
  std::size_t most_ahead = 0;   // folders listed and not yet walked, each held open
  std::size_t node_levels = 0;  // levels listed ahead; each level of them is held open
  std::size_t held_levels = 0;  // as for WalkFolder, below those levels
};

// The walk of WalkFolder, its steps the same in the same order, with folders listed (opened
// relative to their parent and read) by listers ahead of the walk, as far as most_ahead
// folders, in the first node_levels levels of the tree; the walk lists a folder itself when
// it gets there first, and walks alone below those levels. Without listers it is WalkFolder;
// where no lister can be started, the walk's thread lists every folder itself.
// before_listing, where given, is called on a lister with the name of each folder it is about
// to list.
void WalkFolderListedAhead(const std::string& root,
                           const std::function<bool(const WalkedFile&)>& on_file,
                           const std::function<void(const std::string&)>& on_unreadable,
                           const ListedAhead& how,
                           const std::function<void(std::string_view)>& before_listing = {});

// How a listed walk with listers shares out the folders it may hold open, at most folders.
ListedAhead ListedAheadWithin(std::size_t folders, unsigned listers);

// Steps of a walk handed over together: files found, each with its path and its open
// folder, and, with no folder, the paths of folders that cannot be opened or read. The paths
// lie one after another in one buffer and each folder is held once, so that handing steps
// over allocates nothing and counts no folder per file.
class WalkSteps {
 public:
  std::size_t size() const { return ends_.size(); }
  std::string_view path(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }
  const SharedFolder& folder(std::size_t i) const { return folders_[folder_of_[i]]; }
  // The folders its steps hold.
  std::size_t folders() const { return folders_.size() - 1; }

  void Add(std::string_view path, const SharedFolder& folder);
  // Empties it, its capacity kept.
  void Clear();

 private:
  std::string text_;
  std::vector<std::size_t> ends_;
  std::vector<std::uint32_t> folder_of_;               // an index into folders_
  std::vector<SharedFolder> folders_{SharedFolder{}};  // the first one null
};

// The walk of WalkFolder on a thread of its own, some steps ahead of the thread that takes
// them, so that reading folders overlaps with whatever is done with their files. The steps
// waiting to be taken hold a bounded number of folders open.
class FolderWalkAhead {
 public:
  // folders_ahead: the most folders the walk and the steps not yet done with may hold open,
  // those the taker has in hand included (at least one a chunk).
  FolderWalkAhead(std::string root, std::size_t folders_ahead);
  FolderWalkAhead(const FolderWalkAhead&) = delete;
  FolderWalkAhead& operator=(const FolderWalkAhead&) = delete;
  // Stops the walk where it is.
  ~FolderWalkAhead();

  // Replaces steps with the next steps of the walk, in its order. False once the walk is
  // over and every step taken. Throws what the walk threw.
  bool Next(WalkSteps& steps);

 private:
  void Walk(const std::string& root);
  // Puts the steps filled in the queue once the queue has room for them; false when stopping.
  bool Publish();
  // Adds a step; false when the walk is to stop.
  bool Step(std::string_view path, const SharedFolder& folder);

  std::size_t folders_per_chunk_;
  std::size_t folders_queued_;
  std::size_t held_levels_;
  WalkSteps filling_;  // the walk's thread's

  std::mutex mutex_;
  std::condition_variable changed_;  // steps were queued or taken, the walk ended, or stopping
  std::deque<WalkSteps> queue_;
  std::vector<WalkSteps> spare_;  // taken and emptied, for the walk to fill again
  std::size_t queued_folders_ = 0;
  bool ended_ = false;
  std::atomic<bool> stopping_{false};  // changed with the mutex held, for the waits
  std::exception_ptr failure_;
  std::unique_ptr<WorkerThread> thread_;  // last: started once everything above is set up
};

}  // namespace qorvinta
