#include "cli/batch_classifier.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <system_error>

#include "engine/read_kind.h"

namespace qorvinta {

namespace {

// Names a thread takes at a time: large enough that taking them costs nothing, small enough
// that the last thread does not run long alone.
constexpr std::size_t ClaimSize = 32;

std::int16_t ClassifyOne(PosixFileReader& files, const std::string& name) {
  return ReadKindOfName(files, name).value_or(NotAFile);
}

// Gives the calling thread a descriptor table of its own. Threads that share one contend for
// its lock at every open and close; a worker needs none of the process's descriptors, since
// it opens everything itself by name. The new table starts as a copy: the copies above the
// standard streams are closed, so that a worker holds no file of the caller's thread open
// (a list file, a pipe) after the caller closes it.
void TakeOwnDescriptorTable() {
  // Either call failing leaves a working thread, only a slower or a fuller one.
  if (::unshare(CLONE_FILES) == 0) ::close_range(3, UINT_MAX, 0);
}

}  // namespace

BatchClassifier::BatchClassifier(unsigned jobs, Sink sink)
    : jobs_(jobs == 0 ? 1 : jobs),
      sink_(std::move(sink)),
      batches_(std::make_unique<Batch[]>(Slots)),
      files_(PosixFileReader::FolderCache::On) {
  for (std::size_t i = 0; i < Slots; ++i) {
    batches_[i].names.resize(BatchSize);
    batches_[i].results.resize(BatchSize);
  }
}

BatchClassifier::~BatchClassifier() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  workers_.clear();  // joins them
}

void BatchClassifier::AddWorkers(std::size_t names) {
  if (jobs_ == 1) return;
  const std::size_t useful = (names + ClaimSize - 1) / ClaimSize;
  // A batch of one claim is classified at once on the caller's thread.
  if (useful < 2 && workers_.empty()) return;
  const std::size_t wanted = std::min<std::size_t>(jobs_, useful);
  try {
    while (workers_.size() < wanted) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer workers still classify every name; with none, the caller's thread does.
  }
}

void BatchClassifier::Add(std::string_view name) {
  Batch& batch = SlotOf(submitted_.load(std::memory_order_relaxed));
  const std::uint32_t count = batch.count.load(std::memory_order_relaxed);
  batch.names[count].assign(name);
  batch.count.store(count + 1, std::memory_order_relaxed);
  if (count + 1 < BatchSize) return;
  Submit();
  if (workers_.empty()) {
    DeliverOldest();
    return;
  }
  DeliverFinished();
  // The next slot to fill must be free.
  if (submitted_.load(std::memory_order_relaxed) - delivered_ == Slots) DeliverOldest();
}

void BatchClassifier::Finish() {
  if (SlotOf(submitted_.load(std::memory_order_relaxed)).count.load() != 0) Submit();
  while (delivered_ != submitted_.load(std::memory_order_relaxed)) DeliverOldest();
}

void BatchClassifier::Submit() {
  AddWorkers(SlotOf(submitted_.load(std::memory_order_relaxed)).count.load());
  // Publishes the batch's names and count. A worker about to sleep counts itself first and
  // then looks at submitted_; this thread stores first and then looks at the count: one of
  // the two sees the other's write.
  submitted_.fetch_add(1, std::memory_order_seq_cst);
  if (sleeping_.load(std::memory_order_seq_cst) != 0) {
    { std::lock_guard lock(mutex_); }
    work_.notify_all();
  }
}

bool BatchClassifier::RunClaim(PosixFileReader& files, std::uint64_t below) {
  std::uint64_t position = next_.load(std::memory_order_relaxed);
  std::uint64_t sequence = 0;
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::uint32_t count = 0;
  for (;;) {
    sequence = position / BatchSize;
    if (sequence >= below) return false;
    // A batch keeps its slot until every one of its names is classified: where the claim
    // below succeeds, this was its count.
    count = SlotOf(sequence).count.load(std::memory_order_acquire);
    begin = static_cast<std::uint32_t>(position % BatchSize);
    end = std::min<std::uint32_t>(begin + ClaimSize, count);
    const std::uint64_t next = end == count ? (sequence + 1) * BatchSize : position - begin + end;
    if (begin < end && next_.compare_exchange_weak(position, next, std::memory_order_acquire,
                                                   std::memory_order_relaxed)) {
      break;
    }
    if (begin >= end) {
      // A stale look at a slot refilled since: look again.
      position = next_.load(std::memory_order_relaxed);
    }
  }
  Batch& batch = SlotOf(sequence);
  for (std::uint32_t i = begin; i < end; ++i) {
    files.SetNextName(i + 1 < end ? &batch.names[i + 1] : nullptr);
    batch.results[i] = ClassifyOne(files, batch.names[i]);
  }
  const std::uint32_t done = end - begin;
  if (batch.finished.fetch_add(done, std::memory_order_acq_rel) + done == count) {
    batch.finished.notify_all();  // the slot may hold another batch by now: a harmless wake
  }
  return true;
}

void BatchClassifier::Work() {
  TakeOwnDescriptorTable();
  // Destroyed before the thread ends: the files it keeps open are closed by then.
  PosixFileReader files(PosixFileReader::FolderCache::On);
  while (!stopping_.load(std::memory_order_relaxed)) {
    if (RunClaim(files, submitted_.load(std::memory_order_acquire))) continue;
    std::unique_lock lock(mutex_);
    sleeping_.fetch_add(1, std::memory_order_seq_cst);
    work_.wait(lock, [&] {
      return stopping_.load(std::memory_order_relaxed) ||
             next_.load(std::memory_order_seq_cst) / BatchSize <
                 submitted_.load(std::memory_order_seq_cst);
    });
    sleeping_.fetch_sub(1, std::memory_order_relaxed);
  }
}

void BatchClassifier::DeliverOldest() {
  Batch& batch = SlotOf(delivered_);
  if (workers_.empty()) {
    while (RunClaim(files_, delivered_ + 1)) {
    }
  }
  const std::uint32_t count = batch.count.load(std::memory_order_relaxed);
  for (std::uint32_t done = batch.finished.load(std::memory_order_acquire); done != count;
       done = batch.finished.load(std::memory_order_acquire)) {
    batch.finished.wait(done, std::memory_order_acquire);
  }
  HandOver(batch);
  DeliverFinished();
}

void BatchClassifier::DeliverFinished() {
  while (delivered_ != submitted_.load(std::memory_order_relaxed)) {
    Batch& batch = SlotOf(delivered_);
    if (batch.finished.load(std::memory_order_acquire) !=
        batch.count.load(std::memory_order_relaxed)) {
      return;
    }
    HandOver(batch);
  }
}

void BatchClassifier::HandOver(Batch& batch) {
  const std::uint32_t count = batch.count.load(std::memory_order_relaxed);
  for (std::uint32_t i = 0; i < count; ++i) sink_(batch.names[i], batch.results[i]);
  batch.finished.store(0, std::memory_order_relaxed);
  batch.count.store(0, std::memory_order_relaxed);
  ++delivered_;
}

}  // namespace qorvinta
