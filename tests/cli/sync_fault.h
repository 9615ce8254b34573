#pragma once

#include <atomic>
#include <cstdint>

namespace qorvinta::testing {

// Makes fsync() and fdatasync() of the test program fail with EIO, as a disk that loses a
// write does: for an ordinary file that holds more than `past_bytes` bytes, the next `times`
// calls fail (-1: every call). Calls for anything else pass to the system.
struct SyncFault {
  std::atomic<std::int64_t> past_bytes{-1};  // -1: no fault
  std::atomic<int> times{0};
};
extern SyncFault TheSyncFault;

// Puts the fault in for the life of the object.
class FailingSyncs {
 public:
  FailingSyncs(std::int64_t past_bytes, int times) {
    TheSyncFault.times = times;
    TheSyncFault.past_bytes = past_bytes;
  }
  FailingSyncs(const FailingSyncs&) = delete;
  FailingSyncs& operator=(const FailingSyncs&) = delete;
  ~FailingSyncs() {
    TheSyncFault.past_bytes = -1;
    TheSyncFault.times = 0;
  }
};

}  // namespace qorvinta::testing
