#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_reader.h"

namespace qorvinta {

// Passes every call on to another FileReader and keeps count of how far the open file has
// been read, for a progress display on another thread. Once Cancel() was called, every open
// and read fails, so a classification that is under way ends at its next read.
class ProgressFileReader final : public FileReader {
 public:
  explicit ProgressFileReader(FileReader& inner) : inner_(inner) {}

  bool IsRegularFile(const std::string& name) override { return inner_.IsRegularFile(name); }
  std::optional<std::uint64_t> SizeAtTest(const std::string& name) override {
    return inner_.SizeAtTest(name);
  }
  bool Open(const std::string& name) override;
  bool OpenFoundNoFile() const override { return inner_.OpenFoundNoFile(); }
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) override;
  bool Close() override { return inner_.Close(); }

  // Safe from any thread.
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  // How much of the open file has been read, 0 to 100: the furthest byte read against the
  // file's size.
  int Percent() const;

 private:
  FileReader& inner_;
  std::atomic<bool> cancelled_{false};
  std::atomic<std::uint64_t> size_{0};
  std::atomic<std::uint64_t> reached_{0};
};

}  // namespace qorvinta
