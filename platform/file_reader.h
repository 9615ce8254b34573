#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qorvinta {

// What the classifier needs of the file system: an existence test and one file at a time,
// open for reading. Every operation reports failure instead of throwing; the caller turns a
// failure into its own result.
class FileReader {
 public:
  virtual ~FileReader() = default;

  // True only for an existing ordinary file (symbolic links followed). Folders, FIFOs,
  // devices and names that denote nothing give false.
  virtual bool IsRegularFile(const std::string& name) = 0;

  // The size of the file that the existence test just made on this name saw, when the
  // reader keeps it. A file that was empty then is judged without being opened: pseudo-files
  // (/proc, /sys) show size 0 and may change when read.
  virtual std::optional<std::uint64_t> SizeAtTest(const std::string& /*name*/) {
    return std::nullopt;
  }

  // Opens the file for reading only. False when it cannot be opened.
  virtual bool Open(const std::string& name) = 0;

  // After an Open that gave false: true when the name turned out, at the open, to denote no
  // ordinary file, or another one than the existence test saw (swapped in between). Such a
  // name names no file; nothing was read from what it denoted.
  virtual bool OpenFoundNoFile() const { return false; }

  // Reads up to size bytes from the 0-based offset into buffer. Returns the number of bytes
  // delivered, fewer only at the end of the file (0 at or past it), or -1 when the read fails.
  virtual std::ptrdiff_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) = 0;

  // Releases the open file. False when closing reports an error. Safe to call when nothing
  // is open.
  virtual bool Close() = 0;
};

}  // namespace qorvinta
