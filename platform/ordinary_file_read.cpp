#include "platform/ordinary_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qorvinta {

namespace {

// Reads from fd until its end or until limit bytes are in text; false when a read fails.
// The buffer starts at the size fstat gave, so an ordinary file is read into one allocation.
bool ReadUpTo(int fd, std::size_t limit, std::size_t expected, std::string& text) {
  text.resize(std::min(limit, expected + 1));  // one byte more shows the end was reached
  std::size_t filled = 0;
  for (;;) {
    if (filled == text.size()) {
      if (filled >= limit) break;
      text.resize(std::min(limit, std::max<std::size_t>(2 * filled, 4096)));
    }
    const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  text.resize(filled);
  return true;
}

enum class Beyond { Refuse, Ignore };

int OpenForReading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

FileRead Read(const std::string& path, std::size_t max_bytes, Beyond beyond, std::string& text) {
  text.clear();
  const int fd = OpenForReading(path);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Refused;
  FileRead result = FileRead::Refused;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const auto size = static_cast<std::size_t>(st.st_size);
    const bool refuse = beyond == Beyond::Refuse;
    if (!(refuse && size > max_bytes) &&
        ReadUpTo(fd, refuse ? max_bytes + 1 : max_bytes, size, text) && text.size() <= max_bytes) {
      result = FileRead::Done;
    }
  }
  ::close(fd);
  if (result != FileRead::Done) text.clear();
  return result;
}

}  // namespace

int OpenOrdinaryFile(const std::string& path) {
  const int fd = OpenForReading(path);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  ::close(fd);
  return -1;
}

FileRead ReadOrdinaryFile(const std::string& path, std::size_t max_bytes, std::string& text) {
  return Read(path, max_bytes, Beyond::Refuse, text);
}

FileRead ReadOrdinaryFileStart(const std::string& path, std::size_t max_bytes, std::string& text) {
  return Read(path, max_bytes, Beyond::Ignore, text);
}

}  // namespace qorvinta
