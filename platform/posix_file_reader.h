#pragma once

#include <string>

#include "platform/file_reader.h"

namespace qorvinta {

// FileReader over POSIX descriptors. Holds at most one open file.
//
// With folder caching on, a reader told that the next name lies in the same folder keeps that
// folder open and looks names up from there: a list of names that share folders then costs
// one full path walk per folder instead of two per file. Folders renamed while the reader
// works are not noticed, so only short-lived batch readers use it.
class PosixFileReader final : public FileReader {
 public:
  enum class FolderCache { Off, On };

  explicit PosixFileReader(FolderCache cache = FolderCache::Off) : cache_(cache) {}
  PosixFileReader(const PosixFileReader&) = delete;
  PosixFileReader& operator=(const PosixFileReader&) = delete;
  ~PosixFileReader() override;

  // With folder caching: the name that will be asked about after the current one, or null.
  void SetNextName(const std::string* next) { next_ = next; }

  bool IsRegularFile(const std::string& name) override;
  bool Open(const std::string& name) override;
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) override;
  bool Close() override;

 private:
  // The folder descriptor to look the name up from and the name relative to it.
  int FolderOf(const std::string& name, const char*& relative);

  FolderCache cache_;
  const std::string* next_ = nullptr;
  int fd_ = -1;
  int folder_fd_ = -1;
  std::string folder_;  // the cached folder, as written in the names, with its final '/'
};

}  // namespace qorvinta
