#pragma once

#include "platform/file_reader.h"

namespace qorvinta {

// FileReader over POSIX descriptors. Holds at most one descriptor; the destructor closes a
// file left open.
class PosixFileReader final : public FileReader {
 public:
  PosixFileReader() = default;
  PosixFileReader(const PosixFileReader&) = delete;
  PosixFileReader& operator=(const PosixFileReader&) = delete;
  ~PosixFileReader() override;

  bool IsRegularFile(const std::string& name) override;
  bool Open(const std::string& name) override;
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) override;
  bool Close() override;

 private:
  int fd_ = -1;
};

}  // namespace qorvinta
