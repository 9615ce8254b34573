#pragma once

#include <unistd.h>

namespace qorvinta::testing {

// The user id of "nobody": file permissions hold for it, where root passes every check.
// A child process runs as nobody with ChildSetup::as_nobody (tests/support/child_process.h).
inline constexpr uid_t NobodyId = 65534;

// Hands a path to the user an unprivileged child runs as (nothing to do when that is us).
inline void GiveToUnprivileged(const char* path) {
  if (::geteuid() == 0) {
    [[maybe_unused]] const int ignored = ::chown(path, NobodyId, NobodyId);
  }
}

}  // namespace qorvinta::testing
