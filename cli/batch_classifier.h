#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cli/file_examination.h"
#include "cli/folder_releaser.h"
#include "engine/file_type_table.h"
#include "platform/open_folder.h"
#include "platform/posix_file_reader.h"
#include "platform/worker_thread.h"

namespace qorvinta {

// Classifies names from their bytes alone (no memory between names) on a fixed number of
// threads, and hands the results over in the order of the names. Names are taken in batches
// that wait in a ring of slots. With more than one job the caller's thread only fills
// batches and hands results over, and workers classify: while the caller reads names and
// prints, the batches ahead keep every worker busy. Workers take names without a lock. Memory
// stays bounded by the ring however many names come.
class BatchClassifier {
 public:
  // Receives the result of each name, in the order the names were added, on the thread that
  // calls Add and Finish: the name as added, and the folder it was looked up in (null for a
  // name looked up as a path).
  using Sink = std::function<void(const std::string& name, const OpenFolder* folder,
                                  const FileResult& result)>;

  // Whether names of open folders may be added. The folders are open in the descriptor
  // table of the caller's thread; a worker reaches each through a descriptor of its own
  // where the system allows that, and otherwise shares that table.
  enum class Folders { None, Open };

  // jobs: the threads that classify (0 counts as 1); with one, the caller's thread does.
  // what: what each file is examined for besides its kind.
  BatchClassifier(unsigned jobs, Sink sink, Examination what = {}, Folders folders = Folders::None);
  BatchClassifier(const BatchClassifier&) = delete;
  BatchClassifier& operator=(const BatchClassifier&) = delete;
  // Results not yet handed over are dropped.
  ~BatchClassifier();

  // Adds a name, looked up as a path. May hand over the results of names added before.
  void Add(std::string_view name);

  // When a name's result is handed over: always, or only where the name is an ordinary file.
  enum class Handed { Always, OnlyForAFile };

  // Adds an entry of an open folder (with Folders::Open): the last component of the name is
  // its name there. The folder stays open at least until the result is handed over; with
  // Handed::OnlyForAFile, the result of a name that is no ordinary file is not handed over.
  void Add(std::string_view name, const SharedFolder& folder, Handed handed = Handed::Always);

  // Hands over the results of every name added so far. More names may follow.
  void Finish();

  // Folders whose names are handed over are let go of through releaser (which must outlive
  // this) rather than on the caller's thread; null to let go of them here.
  void ReleaseFoldersThrough(FolderReleaser* releaser) { releaser_ = releaser; }

  // Starts every worker now rather than as batches come: for a run about to start other busy
  // threads, whose page faults would hold up the start of each worker (a new thread's stack
  // is mapped under the lock those faults take).
  void StartWorkers();

 private:
  static constexpr std::size_t BatchSize = 512;
  static constexpr std::size_t Slots = 32;  // batches filling, in work or handed over

 public:
  // The most names added and not yet handed over.
  static constexpr std::size_t NamesInWork = BatchSize * Slots;

 private:
  struct Batch {
    std::vector<std::string> names;
    std::vector<const OpenFolder*> folder_of;  // the folder of each name, or null
    // The folder held open for the batch, at the first of each run of names in the same
    // folder (null at the others): counting a reference for every name cost two atomic
    // operations a name, on a line the listing threads write too.
    std::vector<SharedFolder> folders;
    std::vector<std::uint64_t> serials;  // the number of each name's folder (see serial_)
    std::vector<FileResult> results;
    // Names a worker could not reach in their folder, left to the caller's thread.
    std::vector<std::uint8_t> left_over;
    std::vector<std::uint8_t> only_files;  // names whose result is handed over only for a file
    // Names in the batch: set before the batch is submitted, read by the workers.
    std::atomic<std::uint32_t> count{0};
    std::atomic<std::uint32_t> finished{0};  // names classified
  };

  // How a thread reaches the folders of the names it classifies.
  class FolderAccess;

  Batch& SlotOf(std::uint64_t sequence) { return batches_[sequence % Slots]; }
  void Submit();
  // Waits until the oldest batch in work is classified, classifying it on the caller's
  // thread when there are no workers, and hands it over with the batches after it that are
  // classified already.
  void DeliverOldest();
  // Hands over the batches in work that are classified, oldest first, up to the first that
  // is not.
  void DeliverFinished();
  void HandOver(Batch& batch);
  // Claims the next names from the position that next_ holds, if batches below `below` hold
  // any, classifies them and returns true.
  bool RunClaim(PosixFileReader& files, FolderAccess& access, std::uint64_t below);
  void Work();
  // Wakes a worker that sleeps, if any.
  void WakeOne();
  // Starts workers as a batch of this many names can use them, up to jobs.
  void AddWorkers(std::size_t names);

  unsigned jobs_;
  Sink sink_;
  Examination what_;
  Folders folders_;
  std::unique_ptr<Batch[]> batches_;
  PosixFileReader files_;                 // the caller's thread's
  std::unique_ptr<FolderAccess> access_;  // the caller's thread's
  // The thread whose descriptor table holds the folders: the one that starts the workers.
  pid_t owner_ = 0;
  bool own_tables_ = false;  // whether the workers take descriptor tables of their own
  // Folders are numbered as they are added: one number as long as the same folder follows
  // itself, so that a worker reopens each folder once, whatever becomes of the original.
  SharedFolder last_folder_;  // held, so that its address names no other folder meanwhile
  std::uint64_t serial_ = 0;
  FolderReleaser* releaser_ = nullptr;
  std::vector<SharedFolder> released_;  // of the batch being handed over, for releaser_
  std::vector<WorkerThread> workers_;

  // Batches are numbered in order; batch n lives in slot n % Slots. Those below delivered_
  // are handed over, those from delivered_ below submitted_ are in work, and batch
  // submitted_ is the one filling. next_ is the position of the next name to claim, as
  // batch * BatchSize + index; it only grows.
  std::uint64_t delivered_ = 0;  // the caller's alone
  std::atomic<std::uint64_t> submitted_{0};
  std::atomic<std::uint64_t> next_{0};

  // Workers with nothing to claim sleep here.
  std::mutex mutex_;
  std::condition_variable work_;  // a batch was submitted, or stopping
  std::atomic<unsigned> sleeping_{0};
  std::atomic<bool> stopping_{false};
};

}  // namespace qorvinta
