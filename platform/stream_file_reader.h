#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file_reader.h"

namespace qorvinta {

// FileReader over a descriptor that is read once, from where it stands to its end: a pipe,
// a terminal, or a file given as standard input. Offsets count from that starting point.
// The classifier reads forward only, except that the compound scan begins inside the head it
// read first; the reader keeps the bytes from the last offset asked for on, so that both
// reads see the same bytes a file would give. An offset before that fails. The descriptor
// belongs to the caller: Close leaves it open.
class StreamFileReader final : public FileReader {
 public:
  explicit StreamFileReader(int fd) : fd_(fd) {}

  bool IsRegularFile(const std::string&) override { return true; }
  bool Open(const std::string&) override { return true; }
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) override;
  bool Close() override { return true; }

 private:
  // Reads more of the stream onto the end of what is kept. False when the read fails.
  bool Fill(std::size_t wanted);

  int fd_;
  std::uint64_t start_ = 0;  // stream offset of kept_[0]
  std::vector<std::uint8_t> kept_;
  bool at_end_ = false;
  bool failed_ = false;
};

}  // namespace qorvinta
