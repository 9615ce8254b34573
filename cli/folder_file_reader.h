#pragma once

#include <cstdint>
#include <string>

#include "platform/file_reader.h"

namespace qorvinta {

// FileReader over the names of one open folder: for files whose full path is too long for
// the system to take, found by a walk that holds their folder open.
class FolderFileReader final : public FileReader {
 public:
  explicit FolderFileReader(int folder_fd) : folder_fd_(folder_fd) {}
  FolderFileReader(const FolderFileReader&) = delete;
  FolderFileReader& operator=(const FolderFileReader&) = delete;
  ~FolderFileReader() override { Close(); }

  bool IsRegularFile(const std::string& name) override;
  bool Open(const std::string& name) override;
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) override;
  bool Close() override;

 private:
  int folder_fd_;
  int fd_ = -1;
};

// The kind of the file name in the open folder, or NotAFile when it is no ordinary file.
std::int16_t ClassifyInFolder(int folder_fd, const std::string& name);

}  // namespace qorvinta
