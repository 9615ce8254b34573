#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/open_folder.h"
#include "platform/worker_thread.h"

namespace qorvinta {

// Lets go of open folders on a thread of its own, in the descriptor table of the thread that
// made it. Closing a folder costs some microseconds in the system; a walk closes one for each
// folder it enters, and on the thread that hands results over that was a fifth of its time.
// At most `most_pending` folders wait or are being let go of: beyond that, and where no thread
// can be started, the caller lets go of them itself, so that the descriptors held stay bounded.
class FolderReleaser {
 public:
  explicit FolderReleaser(std::size_t most_pending);
  FolderReleaser(const FolderReleaser&) = delete;
  FolderReleaser& operator=(const FolderReleaser&) = delete;
  // Lets go of those still waiting, then ends the thread.
  ~FolderReleaser();

  // Takes the folders over; folders is left empty.
  void Release(std::vector<SharedFolder>& folders);

 private:
  void Run();

  const std::size_t most_pending_;
  std::mutex mutex_;
  std::condition_variable pending_changed_;
  std::vector<SharedFolder> pending_;
  // Taken by the thread and still open as it lets go of them: they count toward the bound.
  std::size_t closing_ = 0;
  bool asleep_ = false;
  bool stopping_ = false;
  std::unique_ptr<WorkerThread> thread_;  // last: started once everything above is set up
};

}  // namespace qorvinta
