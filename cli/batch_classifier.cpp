#include "cli/batch_classifier.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace qorvinta {

namespace {

// Names a thread takes at a time: large enough that taking them costs nothing, small enough
// that the last thread does not run long alone.
constexpr std::size_t ClaimSize = 32;

// The entry of an open folder: looked up from the folder's descriptor alone.
FileResult ClassifyInFolder(PosixFileReader& files, const OpenFolder& folder,
                            const std::string& name, std::string& entry, Examination what) {
  entry.assign(name, LastComponentStart(name));
  files.SetFolder(folder.fd());
  FileResult result = ExamineName(files, entry, what);
  files.SetFolder(AT_FDCWD);
  return result;
}

// Gives the calling thread a descriptor table of its own. Threads that share one contend for
// its lock at every open and close; a worker that opens everything itself by name needs none
// of the process's descriptors (one that works in open folders needs them all). The new table
// starts as a copy: the copies above the standard streams are closed, so that a worker holds no
// file of the caller's thread open (a list file, a pipe) after the caller closes it.
void TakeOwnDescriptorTable() {
  // Either call failing leaves a working thread, only a slower or a fuller one.
  if (::unshare(CLONE_FILES) == 0) ::close_range(3, UINT_MAX, 0);
}

}  // namespace

BatchClassifier::BatchClassifier(unsigned jobs, Sink sink, Examination what, Folders folders)
    : jobs_(jobs == 0 ? 1 : jobs),
      sink_(std::move(sink)),
      what_(what),
      folders_(folders),
      files_(PosixFileReader::FolderCache::On) {
  for (Batch& batch : batches_) {
    batch.names.resize(BatchSize);
    batch.folders.resize(BatchSize);
    batch.results.resize(BatchSize);
  }
}

BatchClassifier::~BatchClassifier() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void BatchClassifier::AddWorkers(std::size_t names) {
  const std::size_t useful = (names + ClaimSize - 1) / ClaimSize;
  const std::size_t wanted = std::min<std::size_t>(jobs_, useful) - 1;
  while (workers_.size() < wanted) workers_.emplace_back([this] { Work(); });
}

void BatchClassifier::Add(std::string_view name) {
  Add(name, nullptr);
}

void BatchClassifier::Add(std::string_view name, SharedFolder folder) {
  Batch& batch = SlotOf(submitted_);
  batch.names[batch.count].assign(name);
  batch.folders[batch.count] = std::move(folder);
  if (++batch.count < BatchSize) return;
  Submit();
  // Without helpers nothing is gained by waiting; otherwise the next slot to fill must be
  // free.
  if (workers_.empty() || submitted_ - delivered_ == Slots) DeliverOldest();
}

void BatchClassifier::Finish() {
  if (SlotOf(submitted_).count != 0) Submit();
  while (delivered_ != submitted_) DeliverOldest();
}

void BatchClassifier::Submit() {
  const std::size_t count = SlotOf(submitted_).count;
  AddWorkers(count);
  {
    std::lock_guard lock(mutex_);
    ++submitted_;
  }
  work_.notify_all();
}

bool BatchClassifier::RunClaim(PosixFileReader& files, std::unique_lock<std::mutex>& lock,
                               const std::uint64_t* only_batch) {
  if (claiming_ == submitted_ || (only_batch != nullptr && claiming_ != *only_batch)) {
    return false;
  }
  Batch& batch = SlotOf(claiming_);
  const std::size_t begin = batch.claimed;
  const std::size_t end = std::min(begin + ClaimSize, batch.count);
  batch.claimed = end;
  if (end == batch.count) ++claiming_;
  lock.unlock();
  std::string entry;
  for (std::size_t i = begin; i < end; ++i) {
    if (const OpenFolder* folder = batch.folders[i].get()) {
      batch.results[i] = ClassifyInFolder(files, *folder, batch.names[i], entry, what_);
      continue;
    }
    files.SetNextName(i + 1 < end ? &batch.names[i + 1] : nullptr);
    batch.results[i] = ExamineName(files, batch.names[i], what_);
  }
  lock.lock();
  batch.finished += end - begin;
  if (batch.finished == batch.count) finished_.notify_all();
  return true;
}

void BatchClassifier::Work() {
  if (folders_ == Folders::None) TakeOwnDescriptorTable();
  // Destroyed before the thread ends: the files it keeps open are closed by then.
  PosixFileReader files(PosixFileReader::FolderCache::On);
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || claiming_ != submitted_; });
    if (stopping_) return;
    RunClaim(files, lock, nullptr);
  }
}

void BatchClassifier::DeliverOldest() {
  const std::uint64_t oldest = delivered_;
  Batch& batch = SlotOf(oldest);
  {
    // Help with the batch whose results are wanted next, then wait for the helpers' last
    // names of it.
    std::unique_lock lock(mutex_);
    while (RunClaim(files_, lock, &oldest)) {
    }
    finished_.wait(lock, [&] { return batch.finished == batch.count; });
  }
  for (std::size_t i = 0; i < batch.count; ++i) {
    sink_(batch.names[i], batch.folders[i].get(), batch.results[i]);
    batch.folders[i].reset();
  }
  std::lock_guard lock(mutex_);
  batch.count = batch.claimed = batch.finished = 0;
  ++delivered_;
}

}  // namespace qorvinta
