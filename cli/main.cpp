#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "cli/identify_cli.h"
#include "platform/standard_output.h"

int main(int argc, char** argv) {
  // Memory freed during a run stays the program's until it ends. Each large block handed back
  // (the entries of a large folder, freed as the walk leaves it) unmaps pages, and unmapping
  // interrupts every processor that runs one of the program's threads and waits for each to
  // answer: on a virtual machine whose host had taken those processors away, the walk's
  // thread waited milliseconds each time, and with it every worker.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the most glibc takes
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // A standard stream that is closed would be taken by the next file opened (a list, a
  // journal), and records would land in it. Hold its place with a descriptor that fails as
  // the closed stream would: input that cannot be read, output that cannot be written.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0) ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
  }
  // Many names make many lines: write them in large blocks unless a person is watching.
  static char buffer[1 << 16];
  if (!isatty(STDOUT_FILENO)) {
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    qorvinta::WidenOutputPipe(STDOUT_FILENO);
  }
  return qorvinta::CloseStandardOutput(qorvinta::RunIdentifyCli(argc, argv, stdout, stderr));
}
