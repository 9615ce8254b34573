#include "platform/posix_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_operations.h"

namespace qorvinta {

PosixFileReader::~PosixFileReader() {
  Close();
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

int PosixFileReader::FolderOf(const std::string& name, const char*& relative) {
  relative = name.c_str();
  if (given_folder_ != AT_FDCWD) return given_folder_;
  if (cache_ == FolderCache::Off) return AT_FDCWD;
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos || slash + 1 == name.size()) return AT_FDCWD;
  const std::string_view folder(name.data(), slash + 1);
  const bool cached = folder_fd_ >= 0 && folder == folder_;
  // A folder is worth opening only when the next name lies in it too.
  if (!cached && (next_ == nullptr || !std::string_view(*next_).starts_with(folder) ||
                  next_->find('/', folder.size()) != std::string::npos)) {
    return AT_FDCWD;
  }
  if (!cached) {
    if (folder_fd_ >= 0) ::close(folder_fd_);
    folder_.assign(folder);
    folder_fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0) {
      folder_.clear();
      return AT_FDCWD;  // the full name then fails or succeeds on its own
    }
  }
  relative = name.c_str() + slash + 1;
  return folder_fd_;
}

bool PosixFileReader::IsRegularFile(const std::string& name) {
  if (!IsUsableName(name)) return seen_.valid = false;
  const char* relative = nullptr;
  const int folder = FolderOf(name, relative);
  struct stat st {};
  seen_.valid = ::fstatat(folder, relative, &st, 0) == 0 && S_ISREG(st.st_mode);
  if (seen_.valid) {
    seen_.name.assign(name);  // reuses its capacity: no allocation per file
    seen_.device = st.st_dev;
    seen_.inode = st.st_ino;
    seen_.size = static_cast<std::uint64_t>(st.st_size);
  }
  return seen_.valid;
}

std::optional<std::uint64_t> PosixFileReader::SizeAtTest(const std::string& name) {
  if (!seen_.valid || seen_.name != name) return std::nullopt;
  return seen_.size;
}

bool PosixFileReader::Open(const std::string& name) {
  Close();
  found_no_file_ = false;
  if ((!seen_.valid || seen_.name != name) && !IsRegularFile(name)) {
    found_no_file_ = true;
    return false;
  }
  seen_.valid = false;  // the next open looks at the name afresh
  const char* relative = nullptr;
  const int folder = FolderOf(name, relative);
  // O_NONBLOCK: should the name have been swapped for a FIFO since the existence test, the
  // open must not hang waiting for a writer. No effect on ordinary files.
  fd_ = ::openat(folder, relative, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) return false;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    Close();
    return false;
  }
  if (!S_ISREG(st.st_mode) || st.st_dev != seen_.device || st.st_ino != seen_.inode) {
    Close();
    found_no_file_ = true;
    return false;
  }
  return true;
}

std::ptrdiff_t PosixFileReader::ReadAt(std::uint64_t offset, std::uint8_t* buffer,
                                       std::size_t size) {
  if (fd_ < 0) return -1;
  // An ordinary file delivers fewer bytes than asked for only at its end, so one read
  // suffices; asking again would only fetch the 0 that says so.
  for (;;) {
    const ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

bool PosixFileReader::Close() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  fd_ = -1;
  // On Linux the descriptor is released even when close reports an error; never retry.
  return ::close(fd) == 0;
}

}  // namespace qorvinta
