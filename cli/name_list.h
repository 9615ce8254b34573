#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qorvinta {

// The names of a list, one per line or one per NUL, read from a descriptor through a buffer
// of its own. A name is never held longer than a path can be: one of PATH_MAX bytes or more
// is passed over to its end, without being held, and said to be too long.
class NameList {
 public:
  // fd: open for reading; the caller closes it.
  NameList(int fd, char delimiter) : fd_(fd), delimiter_(delimiter) {}
  NameList(const NameList&) = delete;
  NameList& operator=(const NameList&) = delete;

  enum class Next {
    Name,     // name holds the next name, without its delimiter (it may be empty)
    TooLong,  // the next name is longer than any path; it has been passed over
    End,      // the list has ended
    Failed,   // reading failed: what comes after is unknown
  };
  Next Read(std::string& name);

  // The number of the name last read: 1 for the first line, or the first NUL-ended name.
  std::uint64_t number() const { return number_; }

 private:
  // Refills the buffer; false at the end of the list or when reading fails.
  bool Fill();

  int fd_;
  char delimiter_;
  bool ended_ = false;
  bool failed_ = false;
  std::uint64_t number_ = 0;
  std::size_t begin_ = 0;  // the bytes of buffer_ from begin_ to end_ are still to be read
  std::size_t end_ = 0;
  char buffer_[1 << 16];
};

}  // namespace qorvinta
