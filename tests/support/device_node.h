#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

namespace qorvinta::testing {

// Makes a character device like /dev/zero (reads give zeros without end, writes vanish) at
// a path in a test's own temporary folder, so that a device case never leads to the
// machine's own /dev: whatever the code under test does there, it does to this node. Only
// root may make one, and a file system mounted nodev will not open it: false then, with
// nothing left at the path.
inline bool MakeZeroDevice(const std::string& path) {
  if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 5)) != 0) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    ::unlink(path.c_str());
    return false;
  }
  ::close(fd);
  return true;
}

// What a case that wants a device node says when it must make do without one.
inline constexpr const char* NoDeviceNodeHere =
    "no device node can be made in the temporary folder (that takes root, and a file system "
    "that allows devices): a FIFO stands in for the device";

}  // namespace qorvinta::testing
