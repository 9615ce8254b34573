/*
 * Checks that stdio output got through, and enlarges the pipe it may be going into.
 */
#include "platform/standard_output.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace qorvinta {

bool OutputDelivered(std::FILE* out) {
  return std::fflush(out) == 0 && std::ferror(out) == 0;
}

bool StandardOutputClosedCleanly() {
  // Read before fclose, since the stream may not be touched afterwards; an earlier error turns the
  // result to true.
  const bool seen_before = std::ferror(stdout) != 0;
  return std::fclose(stdout) == 0 || seen_before;
}

void WidenOutputPipe(int fd) {
  constexpr int WidePipe = 1 << 20;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  const int size = ::fcntl(fd, F_GETPIPE_SZ);
  if (size < 0 || size >= WidePipe) return;
  ::fcntl(fd, F_SETPIPE_SZ, WidePipe);
}

}  // namespace qorvinta
