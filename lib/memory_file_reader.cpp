/*
 * Serves positioned reads out of a borrowed buffer, with a short count near its end.
 */
#include "lib/memory_file_reader.h"

#include <algorithm>
#include <cstring>

namespace qorvinta {

std::ptrdiff_t MemoryFileReader::ReadAt(std::uint64_t offset, std::uint8_t* buffer,
                                        std::size_t size) {
  // Keeps the unsigned subtraction below from wrapping past the end.
  if (offset >= contents_.size()) return 0;
  const std::size_t count = std::min<std::uint64_t>(size, contents_.size() - offset);
  std::memcpy(buffer, contents_.data() + offset, count);
  return static_cast<std::ptrdiff_t>(count);
}

}  // namespace qorvinta
