#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace qorvinta::testing {

// Runs body in a child process that the alarm kills after `seconds`, so that a test of
// something that must not hang (a FIFO opened for a read, a lock that is never released)
// fails instead of stopping the whole suite. Returns the body's result, or -1 when the child
// was killed or did not end normally.
inline int RunWithin(unsigned seconds, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::alarm(seconds);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace qorvinta::testing
