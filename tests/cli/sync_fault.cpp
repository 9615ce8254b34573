// fsync() and fdatasync() of this test program, in place of the C library's: the program's
// own definitions are the ones its code calls.
#include "tests/cli/sync_fault.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace qorvinta::testing {

SyncFault TheSyncFault;

namespace {

bool FailsNow(int fd) {
  const std::int64_t past = TheSyncFault.past_bytes;
  if (past < 0 || TheSyncFault.times == 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= past) return false;
  if (TheSyncFault.times > 0) --TheSyncFault.times;
  return true;
}

}  // namespace

}  // namespace qorvinta::testing

extern "C" int fsync(int fd) {
  if (qorvinta::testing::FailsNow(fd)) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
  if (qorvinta::testing::FailsNow(fd)) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fdatasync, fd));
}
