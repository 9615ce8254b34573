// qorvinta_identify_many: a list of names on native threads. Each thread takes the next
// claim of names from a shared index and has a reader of its own, so the threads share
// nothing but the index and the (disjoint) result slots.

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <vector>

#include "lib/name_identification.h"
#include "lib/qorvinta.h"
#include "platform/posix_file_reader.h"
#include "platform/worker_count.h"
#include "platform/worker_thread.h"

namespace qorvinta {
namespace {

// Names a thread takes at a time: the hand-out then costs nothing, and names of one folder,
// which usually stand together in a list, stay with one reader and its folder cache.
constexpr std::size_t ClaimSize = 32;

struct ManyNames {
  const char* const* names;
  std::size_t count;
  int* results;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> null_name{false};
};

void IdentifyShare(ManyNames& work) {
  PosixFileReader files(PosixFileReader::FolderCache::On);
  std::vector<std::string> claimed(ClaimSize);
  for (;;) {
    const std::size_t begin = work.next.fetch_add(ClaimSize, std::memory_order_relaxed);
    if (begin >= work.count) return;
    const std::size_t end = std::min(begin + ClaimSize, work.count);
    for (std::size_t i = begin; i < end; ++i) {
      const char* name = work.names[i];
      claimed[i - begin].assign(name == nullptr ? "" : name);
    }
    for (std::size_t i = begin; i < end; ++i) {
      if (work.names[i] == nullptr) {
        work.results[i] = QORVINTA_ERROR_ARGUMENT;
        work.null_name.store(true, std::memory_order_relaxed);
        continue;
      }
      files.SetNextName(i + 1 < end ? &claimed[i + 1 - begin] : nullptr);
      work.results[i] = IdentifyName(files, claimed[i - begin]);
    }
  }
}

unsigned ThreadsFor(unsigned jobs, std::size_t count) {
  jobs = EffectiveJobs(jobs);
  // More threads than claims would only wait.
  const std::size_t claims = (count + ClaimSize - 1) / ClaimSize;
  return static_cast<unsigned>(std::clamp<std::size_t>(claims, 1, jobs));
}

}  // namespace
}  // namespace qorvinta

using namespace qorvinta;

extern "C" int qorvinta_identify_many(const char* const* names, size_t count, unsigned jobs,
                                      int* results) {
  if (count == 0) return 0;
  if (names == nullptr || results == nullptr) return QORVINTA_ERROR_ARGUMENT;
  ManyNames work{names, count, results};
  const unsigned threads = ThreadsFor(jobs, count);
  {
    std::vector<WorkerThread> helpers;
    try {
      helpers.reserve(threads - 1);
      while (helpers.size() + 1 < threads) helpers.emplace_back([&work] { IdentifyShare(work); });
    } catch (const std::exception&) {
      // Fewer threads than asked for still identify every name: this one works too.
    }
    IdentifyShare(work);
  }  // the helpers are joined here
  return work.null_name.load() ? QORVINTA_ERROR_ARGUMENT : 0;
}
