/*
 * Serves reads at rising offsets without seeking, through a sliding window: kept_ holds the
 * stream's bytes from start_ on. ReadAt drops what lies before the offset, has Fill top the window
 * up, then copies from its front without consuming it, so the same offset can be read again. Once
 * a read fails, failed_ makes every later ReadAt return -1.
 */
#include "platform/stream_file_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qorvinta {

namespace {

constexpr std::size_t ReadBlock = 64 * 1024;

}  // namespace

bool StreamFileReader::Fill(std::size_t wanted) {
  while (!at_end_ && kept_.size() < wanted) {
    const std::size_t old_size = kept_.size();
    const std::size_t block = std::max(wanted - old_size, ReadBlock);
    kept_.resize(old_size + block);
    ssize_t got = 0;
    do {
      got = ::read(fd_, kept_.data() + old_size, block);
    } while (got < 0 && errno == EINTR);
    // Cuts the block back to what arrived, on failure too, so that kept_ holds only bytes really
    // read.
    kept_.resize(old_size + static_cast<std::size_t>(got < 0 ? 0 : got));
    if (got < 0) return false;
    // A pipe delivers what its writer has written so far; only 0 is its end.
    if (got == 0) at_end_ = true;
  }
  return true;
}

std::ptrdiff_t StreamFileReader::ReadAt(std::uint64_t offset, std::uint8_t* buffer,
                                        std::size_t size) {
  if (failed_ || offset < start_) return -1;
  // What lies before the offset is never asked for again.
  for (;;) {
    const std::uint64_t skip = offset - start_;
    if (skip <= kept_.size()) {
      kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(skip));
      start_ = offset;
      break;
    }
    // With start_ 0, 100 bytes kept and offset 300, this drops the 100, and 200 remain to skip
    // after the refill.
    start_ += kept_.size();
    kept_.clear();
    if (at_end_) return 0;
    if (!Fill(ReadBlock)) {
      failed_ = true;
      return -1;
    }
  }
  if (!Fill(size)) {
    failed_ = true;
    return -1;
  }
  const std::size_t n = std::min(size, kept_.size());
  if (n != 0) std::memcpy(buffer, kept_.data(), n);
  return static_cast<std::ptrdiff_t>(n);
}

}  // namespace qorvinta
