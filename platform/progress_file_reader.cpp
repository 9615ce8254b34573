#include "platform/progress_file_reader.h"

#include <sys/stat.h>

#include <algorithm>

namespace qorvinta {

bool ProgressFileReader::Open(const std::string& name) {
  if (cancelled_) return false;
  reached_ = 0;
  size_ = 0;
  // What the existence test saw is known only until the open; after an open without one,
  // the size is looked up. Only the display uses it: a file that changes meanwhile just
  // shows a rough share.
  const std::optional<std::uint64_t> seen = inner_.SizeAtTest(name);
  if (!inner_.Open(name)) return false;
  if (seen) {
    size_ = *seen;
  } else if (struct stat st{}; ::stat(name.c_str(), &st) == 0 && st.st_size > 0) {
    size_ = static_cast<std::uint64_t>(st.st_size);
  }
  return true;
}

std::ptrdiff_t ProgressFileReader::ReadAt(std::uint64_t offset, std::uint8_t* buffer,
                                          std::size_t size) {
  if (cancelled_) return -1;
  const std::ptrdiff_t got = inner_.ReadAt(offset, buffer, size);
  if (got > 0) {
    const std::uint64_t end = offset + static_cast<std::uint64_t>(got);
    if (end > reached_) reached_ = end;
  }
  return cancelled_ ? -1 : got;
}

int ProgressFileReader::Percent() const {
  const std::uint64_t size = size_;
  if (size == 0) return 0;
  return static_cast<int>(std::min<std::uint64_t>(100, reached_ * 100 / size));
}

}  // namespace qorvinta
