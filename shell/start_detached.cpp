#include "shell/start_detached.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qorvinta {

bool StartDetached(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A successful exec closes the pipe unwritten; a failure writes one byte into it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    // The middle process ends at once, so the program is nobody's child to wait for.
    ::setsid();
    const pid_t program = ::fork();
    if (program == 0) ::execvp(argv[0], argv.data());
    const char failed = 1;
    if (program <= 0) [[maybe_unused]]
      const ssize_t ignored = ::write(report[1], &failed, 1);
    ::_exit(0);
  }
  ::close(report[1]);
  ::waitpid(child, nullptr, 0);
  char failed = 0;
  const bool started = ::read(report[0], &failed, 1) == 0;
  ::close(report[0]);
  return started;
}

}  // namespace qorvinta
