#include "platform/descriptor_table.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace qorvinta {

void ReserveDescriptorTable(int count) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 1) return;
  const rlim_t highest = std::min<rlim_t>(static_cast<rlim_t>(count), limit.rlim_cur) - 1;
  if (highest < 3) return;
  // A copy at the highest number (or the lowest free one above it) makes the table that
  // large; F_DUPFD never takes a number in use, so no descriptor of the process is touched.
  const int placed = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, static_cast<int>(highest));
  if (placed >= 0) ::close(placed);
}

void RaiseDescriptorLimit(int count) {
  rlimit limit{};
  if (count < 1 || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::min<rlim_t>(static_cast<rlim_t>(count), limit.rlim_max);
  if (limit.rlim_cur >= wanted) return;  // RLIM_INFINITY is the largest value
  limit.rlim_cur = wanted;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace qorvinta
