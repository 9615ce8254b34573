#include "platform/posix_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_operations.h"

namespace qorvinta {

PosixFileReader::~PosixFileReader() {
  Close();
}

bool PosixFileReader::IsRegularFile(const std::string& name) {
  return FileExists(name);
}

bool PosixFileReader::Open(const std::string& name) {
  Close();
  // O_NONBLOCK: should the name have been swapped for a FIFO since the existence test, the
  // open must not hang waiting for a writer. It has no effect on ordinary files.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

std::ptrdiff_t PosixFileReader::ReadAt(std::uint64_t offset, std::uint8_t* buffer,
                                       std::size_t size) {
  if (fd_ < 0) return -1;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd_, buffer + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::ptrdiff_t>(done);
}

bool PosixFileReader::Close() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  fd_ = -1;
  // On Linux the descriptor is released even when close reports an error; never retry.
  return ::close(fd) == 0;
}

}  // namespace qorvinta
