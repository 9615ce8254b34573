#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/file_reader.h"

namespace qorvinta {

// FileReader that shows one buffer in memory as the contents of whatever name it is given,
// so the engine applies its rules to bytes that never were a file.
class MemoryFileReader final : public FileReader {
 public:
  explicit MemoryFileReader(std::span<const std::uint8_t> contents) : contents_(contents) {}

  bool IsRegularFile(const std::string&) override { return true; }
  bool Open(const std::string&) override { return true; }
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) override;
  bool Close() override { return true; }

 private:
  std::span<const std::uint8_t> contents_;
};

}  // namespace qorvinta
