#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qorvinta::testing {

// A pipe that a thread fills with the bytes, a few at a time, so that the reader at the
// other end gets them in short reads as from a real pipe, and then its end.
class PipeFeed {
 public:
  explicit PipeFeed(std::vector<std::uint8_t> bytes, std::size_t piece = 997)
      : bytes_(std::move(bytes)) {
    // A reader may stop before the end, as the classifier does: the writer then gets EPIPE
    // instead of the signal that would end the test.
    ::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read_end_ = ends[0];
    const int write_end = ends[1];
    writer_ = std::thread([this, write_end, piece] {
      for (std::size_t at = 0; at < bytes_.size();) {
        const ssize_t n =
            ::write(write_end, bytes_.data() + at, std::min(piece, bytes_.size() - at));
        if (n <= 0) break;  // the reader is gone
        at += static_cast<std::size_t>(n);
      }
      ::close(write_end);
    });
  }
  PipeFeed(const PipeFeed&) = delete;
  PipeFeed& operator=(const PipeFeed&) = delete;
  // Closing the read end first lets a writer blocked on a full pipe finish.
  ~PipeFeed() {
    ::close(read_end_);
    writer_.join();
  }

  int read_end() const { return read_end_; }

 private:
  std::vector<std::uint8_t> bytes_;
  int read_end_ = -1;
  std::thread writer_;
};

}  // namespace qorvinta::testing
