#include "platform/worker_count.h"

#include <thread>

namespace qorvinta {

unsigned EffectiveJobs(unsigned requested) {
  if (requested != 0) return requested;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

}  // namespace qorvinta
