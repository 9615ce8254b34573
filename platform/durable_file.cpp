#include "platform/durable_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qorvinta {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// Puts the folder's entries on the disk: a file renamed or made in it is then still found
// after a power cut. A folder that cannot be synced leaves the entries to the system.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int OpenTemporary(const std::string& path, TemporaryName naming, std::string& temp) {
  if (naming == TemporaryName::Fixed) {
    temp = path + ".qorvinta-tmp";
    ::unlink(temp.c_str());
    return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  temp = path + ".qorvinta-tmp-XXXXXX";
  return ::mkstemp(temp.data());
}

}  // namespace

std::string ContainingFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool MakeFolders(const std::string& folder, mode_t mode) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    // Made meanwhile by another program is as good as made here.
    if (!IsFolder(part) && ::mkdir(part.c_str(), mode) != 0 &&
        !(errno == EEXIST && IsFolder(part))) {
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

bool ReplaceFileDurably(const std::string& path, std::string_view text, mode_t mode,
                        TemporaryName naming) {
  std::string temp;
  const int fd = OpenTemporary(path, naming, temp);
  if (fd < 0) return false;
  const bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(ContainingFolder(path));
  return true;
}

AppendOnlyFile::~AppendOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool AppendOnlyFile::Create(const std::string& path, std::string_view first, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) return false;
  struct stat made {};
  if (::fstat(fd, &made) == 0 && WriteAll(fd, first) && ::fsync(fd) == 0) {
    fd_ = fd;
    path_ = path;
    SyncFolder(ContainingFolder(path));
    return true;
  }
  // A file without its first bytes is no file of this kind: it goes again, unless something
  // else has taken its name meanwhile.
  const int error = errno;
  struct stat now {};
  if (::lstat(path.c_str(), &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino) {
    ::unlink(path.c_str());
  }
  ::close(fd);
  errno = error;
  return false;
}

bool AppendOnlyFile::Append(std::string_view bytes) {
  return fd_ >= 0 && WriteAll(fd_, bytes) && ::fsync(fd_) == 0;
}

}  // namespace qorvinta
