#include "cli/batch_classifier.h"

#include <algorithm>
#include <atomic>

#include "engine/read_kind.h"
#include "platform/posix_file_reader.h"

namespace qorvinta {

namespace {

// Names handed to a worker at a time: large enough that the hand-out costs nothing, small
// enough that the last worker does not run long alone.
constexpr std::size_t Block = 32;

std::int16_t ClassifyOne(PosixFileReader& files, const std::string& name) {
  if (name.empty() || !files.IsRegularFile(name)) return NotAFile;
  return ReadKind(files, name);
}

}  // namespace

unsigned EffectiveJobs(unsigned requested) {
  if (requested != 0) return requested;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

BatchClassifier::BatchClassifier(unsigned jobs) : jobs_(jobs == 0 ? 1 : jobs) {}

void BatchClassifier::AddWorkers(std::size_t names) {
  // The calling thread works too; each helper should get a block of names at least.
  const std::size_t useful = (names + Block - 1) / Block;
  if (useful == 0) return;
  const std::size_t wanted = std::min<std::size_t>(jobs_, useful) - 1;
  while (workers_.size() < wanted) {
    std::uint64_t current = 0;
    {
      std::lock_guard lock(mutex_);
      current = generation_;
    }
    workers_.emplace_back([this, current] { Work(current); });
  }
}

BatchClassifier::~BatchClassifier() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void BatchClassifier::RunShare() {
  PosixFileReader files(PosixFileReader::FolderCache::On);
  for (;;) {
    const std::size_t begin = next_.fetch_add(Block, std::memory_order_relaxed);
    if (begin >= names_.size()) return;
    const std::size_t end = std::min(begin + Block, names_.size());
    for (std::size_t i = begin; i < end; ++i) {
      files.SetNextName(i + 1 < end ? &names_[i + 1] : nullptr);
      results_[i] = ClassifyOne(files, names_[i]);
    }
  }
}

void BatchClassifier::Work(std::uint64_t seen) {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    RunShare();
    {
      std::lock_guard lock(mutex_);
      --busy_;
    }
    done_.notify_one();
  }
}

void BatchClassifier::Classify(std::span<const std::string> names,
                               std::span<std::int16_t> results) {
  AddWorkers(names.size());
  if (workers_.empty()) {
    PosixFileReader files(PosixFileReader::FolderCache::On);
    for (std::size_t i = 0; i < names.size(); ++i) {
      files.SetNextName(i + 1 < names.size() ? &names[i + 1] : nullptr);
      results[i] = ClassifyOne(files, names[i]);
    }
    return;
  }
  {
    std::lock_guard lock(mutex_);
    names_ = names;
    results_ = results;
    next_ = 0;
    busy_ = static_cast<unsigned>(workers_.size());
    ++generation_;
  }
  start_.notify_all();
  RunShare();
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace qorvinta
