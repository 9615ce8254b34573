#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/file_examination.h"
#include "engine/file_type_table.h"
#include "platform/open_folder.h"
#include "platform/posix_file_reader.h"

namespace qorvinta {

// Classifies names from their bytes alone (no memory between names) on a fixed number of
// threads, and hands the results over in the order of the names. Names are taken in batches;
// while the caller's thread hands over the results of one batch, the other threads go on
// with the next ones, so that neither waits for the other. Memory stays bounded by a few
// batches however many names come.
class BatchClassifier {
 public:
  // Receives the result of each name, in the order the names were added, on the thread that
  // calls Add and Finish: the name as added, and the folder it was looked up in (null for a
  // name looked up as a path).
  using Sink = std::function<void(const std::string& name, const OpenFolder* folder,
                                  const FileResult& result)>;

  // Whether the threads may work on names of open folders. They then share the descriptors
  // of the process, in which the folders are open; otherwise each has descriptors of its own
  // and takes every name as a path.
  enum class Folders { None, Open };

  // jobs: the threads that classify, the caller's among them (0 counts as 1); what: what
  // each file is examined for besides its kind.
  BatchClassifier(unsigned jobs, Sink sink, Examination what = {}, Folders folders = Folders::None);
  BatchClassifier(const BatchClassifier&) = delete;
  BatchClassifier& operator=(const BatchClassifier&) = delete;
  // Results not yet handed over are dropped.
  ~BatchClassifier();

  // Adds a name, looked up as a path. May hand over the results of names added before.
  void Add(std::string_view name);

  // Adds an entry of an open folder (with Folders::Open): the last component of the name is
  // its name there. The folder stays open at least until the result is handed over.
  void Add(std::string_view name, SharedFolder folder);

  // Hands over the results of every name added so far. More names may follow.
  void Finish();

 private:
  static constexpr std::size_t BatchSize = 2048;
  static constexpr std::size_t Slots = 2;  // batches filling, in work or handed over

 public:
  // The most names added and not yet handed over.
  static constexpr std::size_t NamesInWork = BatchSize * Slots;

 private:
  struct Batch {
    std::vector<std::string> names;
    std::vector<SharedFolder> folders;  // the folder of each name, or null
    std::vector<FileResult> results;
    std::size_t count = 0;     // names in the batch
    std::size_t claimed = 0;   // names taken by a thread to classify
    std::size_t finished = 0;  // names classified
  };

  Batch& SlotOf(std::uint64_t sequence) { return batches_[sequence % Slots]; }
  void Submit();
  void DeliverOldest();
  // Claims the next names of the oldest batch with names left, classifies them and returns
  // true; false when no batch has names left or, with only_batch set, when that batch has none.
  bool RunClaim(PosixFileReader& files, std::unique_lock<std::mutex>& lock,
                const std::uint64_t* only_batch);
  void Work();
  // Starts helpers as a batch of this many names can use them, up to jobs - 1.
  void AddWorkers(std::size_t names);

  unsigned jobs_;
  Sink sink_;
  Examination what_;
  Folders folders_;
  std::array<Batch, Slots> batches_;
  PosixFileReader files_;  // the caller's thread's
  std::vector<std::thread> workers_;

  std::mutex mutex_;
  std::condition_variable work_;      // a batch was submitted, or stopping
  std::condition_variable finished_;  // a batch was classified to its end
  bool stopping_ = false;
  // Batches are numbered in order; batch n lives in slot n % Slots. Those below delivered_
  // are handed over, those from delivered_ below submitted_ are in work, and batch
  // submitted_ is the one filling. claiming_ is the oldest batch with names not yet claimed.
  std::uint64_t delivered_ = 0;
  std::uint64_t claiming_ = 0;
  std::uint64_t submitted_ = 0;
};

}  // namespace qorvinta
