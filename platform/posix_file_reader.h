#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <string>

#include "platform/file_reader.h"

namespace qorvinta {

// FileReader over POSIX descriptors. Holds at most one open file.
//
// The reader remembers what its last existence test saw of an ordinary file (device, inode,
// size). Open checks the descriptor against it with fstat: should the name have been swapped
// in between for a device, a FIFO or another file, the descriptor is closed unread. Open
// without a test just before makes its own, so nothing but an ordinary file is ever opened,
// except in that race between the two looks at the name.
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

  // The names asked about from now on are entries of this open folder, looked up from its
  // descriptor (which the caller keeps open); AT_FDCWD takes them as paths again.
  void SetFolder(int folder_fd) { given_folder_ = folder_fd; }

  bool IsRegularFile(const std::string& name) override;
  std::optional<std::uint64_t> SizeAtTest(const std::string& name) override;
  bool Open(const std::string& name) override;
  bool OpenFoundNoFile() const override { return found_no_file_; }
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) override;
  bool Close() override;

 private:
  // The folder descriptor to look the name up from and the name relative to it.
  int FolderOf(const std::string& name, const char*& relative);

  // What the last existence test saw of an ordinary file; valid until an Open uses it.
  struct Seen {
    bool valid = false;
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
  };

  FolderCache cache_;
  Seen seen_;
  bool found_no_file_ = false;
  const std::string* next_ = nullptr;
  int given_folder_ = AT_FDCWD;
  int fd_ = -1;
  int folder_fd_ = -1;
  std::string folder_;  // the cached folder, as written in the names, with its final '/'
};

}  // namespace qorvinta
