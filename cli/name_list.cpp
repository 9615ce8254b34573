#include "cli/name_list.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qorvinta {

bool NameList::Fill() {
  if (ended_ || failed_) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed_ = true;
      return false;
    }
    if (got == 0) {
      ended_ = true;
      return false;
    }
    begin_ = 0;
    end_ = static_cast<std::size_t>(got);
    return true;
  }
}

NameList::Next NameList::Read(std::string& name) {
  name.clear();
  bool too_long = false;
  bool any = false;  // any byte of this name, or its delimiter, read
  for (;;) {
    if (begin_ == end_ && !Fill()) {
      if (failed_) return Next::Failed;
      if (!any) return Next::End;
      break;  // the last name needs no delimiter
    }
    any = true;
    const char* start = buffer_ + begin_;
    const auto* found = static_cast<const char*>(std::memchr(start, delimiter_, end_ - begin_));
    const std::size_t length =
        found == nullptr ? end_ - begin_ : static_cast<std::size_t>(found - start);
    // A path holds fewer than PATH_MAX bytes; what goes beyond that is passed over unheld.
    if (!too_long && name.size() + length >= PATH_MAX) {
      too_long = true;
      name.clear();
    }
    if (!too_long) name.append(start, length);
    begin_ += length;
    if (found != nullptr) {
      ++begin_;
      break;
    }
  }
  ++number_;
  if (too_long) {
    name.clear();
    return Next::TooLong;
  }
  return Next::Name;
}

}  // namespace qorvinta
