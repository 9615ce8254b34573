#include "cli/folder_releaser.h"

#include <new>
#include <system_error>
#include <utility>

namespace qorvinta {

FolderReleaser::FolderReleaser(std::size_t most_pending) : most_pending_(most_pending) {
  try {
    thread_ = std::make_unique<WorkerThread>([this] { Run(); });
  } catch (const std::system_error&) {
    // The callers let go of their folders themselves.
  }
}

FolderReleaser::~FolderReleaser() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  pending_changed_.notify_one();
  thread_.reset();  // joins it once it has let go of every folder
}

void FolderReleaser::Release(std::vector<SharedFolder>& folders) {
  if (folders.empty()) return;
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (thread_ && pending_.size() + closing_ + folders.size() <= most_pending_) {
      try {
        if (pending_.empty()) {
          pending_.swap(folders);
        } else {
          pending_.insert(pending_.end(), std::make_move_iterator(folders.begin()),
                          std::make_move_iterator(folders.end()));
        }
        wake = asleep_;
      } catch (const std::bad_alloc&) {
        // Left as they were: let go of here.
      }
    }
  }
  if (wake) pending_changed_.notify_one();
  folders.clear();  // those not taken, here
}

void FolderReleaser::Run() {
  std::vector<SharedFolder> taken;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (pending_.empty()) {
      if (stopping_) return;
      asleep_ = true;
      pending_changed_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
      asleep_ = false;
      continue;
    }
    taken.swap(pending_);
    closing_ = taken.size();
    lock.unlock();
    taken.clear();
    lock.lock();
    closing_ = 0;
  }
}

}  // namespace qorvinta
