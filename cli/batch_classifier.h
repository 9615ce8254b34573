#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/file_type_table.h"

namespace qorvinta {

// Result of one name: a kind code, or NotAFile for a name that denotes no ordinary file.
inline constexpr std::int16_t NotAFile = INT16_MIN;

// Classifies batches of names from their bytes alone (no memory between names), with a fixed
// set of worker threads; results come back in the order of the names.
class BatchClassifier {
 public:
  explicit BatchClassifier(unsigned jobs);
  BatchClassifier(const BatchClassifier&) = delete;
  BatchClassifier& operator=(const BatchClassifier&) = delete;
  ~BatchClassifier();

  // results[i] becomes the result of names[i].
  void Classify(std::span<const std::string> names, std::span<std::int16_t> results);

 private:
  void Work(std::uint64_t seen_generation);
  void RunShare();
  // Starts helpers as a batch can use them, up to jobs - 1: one name needs none.
  void AddWorkers(std::size_t names);

  unsigned jobs_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  std::uint64_t generation_ = 0;
  unsigned busy_ = 0;
  bool stopping_ = false;

  // The batch in hand.
  std::span<const std::string> names_;
  std::span<std::int16_t> results_;
  std::atomic<std::size_t> next_ = 0;  // first name not yet handed out
};

// Worker threads to use for a requested count: 0 means one per core.
unsigned EffectiveJobs(unsigned requested);

}  // namespace qorvinta
