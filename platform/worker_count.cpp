/*
 * Settles how many threads to start: a request for 5000 gives 1024, and the result is never 0.
 */
#include "platform/worker_count.h"

#include <algorithm>
#include <thread>

namespace qorvinta {

unsigned EffectiveJobs(unsigned requested) {
  if (requested != 0) return std::min(requested, MaxJobs);
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

}  // namespace qorvinta
