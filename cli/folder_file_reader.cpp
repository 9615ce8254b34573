/*
 * Reads files of one folder by looking names up relative to its descriptor, which is borrowed and
 * not closed here. One file is open at a time: Open closes the one before.
 */
#include "cli/folder_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/batch_classifier.h"
#include "engine/read_kind.h"

namespace qorvinta {

bool FolderFileReader::IsRegularFile(const std::string& name) {
  struct stat st {};
  // Flags of 0 follow a symbolic link, so a link to an ordinary file counts as one.
  return ::fstatat(folder_fd_, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

bool FolderFileReader::Open(const std::string& name) {
  Close();
  // Without blocking, and only an ordinary file: a name swapped for a FIFO or a device since
  // the look is closed unread.
  fd_ = ::openat(folder_fd_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat st {};
  if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) Close();
  return fd_ >= 0;
}

std::ptrdiff_t FolderFileReader::ReadAt(std::uint64_t offset, std::uint8_t* buffer,
                                        std::size_t size) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    // Fewer bytes than size may come back, and 0 at the end of the file.
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

bool FolderFileReader::Close() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  // Forgotten before closing, so that a failed close is not repeated on a number since reused.
  fd_ = -1;
  return ::close(fd) == 0;
}

std::int16_t ClassifyInFolder(int folder_fd, const std::string& name) {
  FolderFileReader files(folder_fd);
  if (!files.IsRegularFile(name)) return NotAFile;
  return ReadKind(files, name);
}

}  // namespace qorvinta
