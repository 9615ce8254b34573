#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_reader.h"

namespace qorvinta::testing {

using Bytes = std::vector<std::uint8_t>;

// An in-memory file system with faults on request. Counts what the code under test does.
class FakeFileReader : public FileReader {
 public:
  std::map<std::string, Bytes> files;

  // Faults: a name whose open fails, the n-th read (1-based, counted over the fake's life)
  // that fails, and a close that fails.
  std::string fail_open_name;
  std::string swapped_name;  // opens as something other than the existence test saw
  std::optional<std::uint64_t> size_at_test;  // the size the existence test saw, if kept
  int fail_read_number = 0;
  bool fail_close = false;

  int opens = 0;
  int reads = 0;
  bool is_open = false;

  bool IsRegularFile(const std::string& name) override { return files.count(name) != 0; }

  bool Open(const std::string& name) override {
    ++opens;
    found_no_file_ = name == swapped_name;
    if (found_no_file_ || name == fail_open_name || files.count(name) == 0) return false;
    current_ = &files[name];
    is_open = true;
    return true;
  }

  std::ptrdiff_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) override {
    ++reads;
    if (!is_open || reads == fail_read_number) return -1;
    if (offset >= current_->size()) return 0;
    const std::size_t n = std::min<std::size_t>(size, current_->size() - offset);
    std::memcpy(buffer, current_->data() + offset, n);
    return static_cast<std::ptrdiff_t>(n);
  }

  std::optional<std::uint64_t> SizeAtTest(const std::string&) override { return size_at_test; }
  bool OpenFoundNoFile() const override { return found_no_file_; }

  bool Close() override {
    const bool was_open = is_open;
    is_open = false;
    current_ = nullptr;
    return !(was_open && fail_close);
  }

 private:
  Bytes* current_ = nullptr;
  bool found_no_file_ = false;
};

}  // namespace qorvinta::testing
