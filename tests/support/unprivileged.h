#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace qorvinta::testing {

// The user id of "nobody": file permissions hold for it, where root passes every check.
inline constexpr uid_t NobodyId = 65534;

// Runs body in a child process as an ordinary user (nobody, when the tests run as root) and
// returns its result, or -1 when the child could not become that user or did not end normally.
inline int RunUnprivileged(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)) ::_exit(255);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

// Hands a path to the user RunUnprivileged runs as (nothing to do when that is us).
inline void GiveToUnprivileged(const char* path) {
  if (::geteuid() == 0) {
    [[maybe_unused]] const int ignored = ::chown(path, NobodyId, NobodyId);
  }
}

}  // namespace qorvinta::testing
