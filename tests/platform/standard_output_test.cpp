#include "platform/standard_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

// A pipe grows to 1 MiB from its default or a smaller size, and a named pipe grows too.
TEST(WidenOutputPipe, GrowsAPipeOrNamedPipeToOneMebibyte) {
  struct Case {
    int before;  // asked for before, 0 for the default
    int after;
  };
  for (const Case c : {Case{0, 1 << 20}, Case{1 << 20, 1 << 20}, Case{1 << 16, 1 << 20}}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    if (c.before != 0) {
      ASSERT_GE(::fcntl(ends[1], F_SETPIPE_SZ, c.before), c.before);
    }
    WidenOutputPipe(ends[1]);
    EXPECT_EQ(::fcntl(ends[1], F_GETPIPE_SZ), c.after) << c.before;
    ::close(ends[0]);
    ::close(ends[1]);
  }
  testing::TempDir dir;
  const std::string fifo = dir.Name("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  WidenOutputPipe(writer);
  EXPECT_EQ(::fcntl(writer, F_GETPIPE_SZ), 1 << 20);
  ::close(writer);
  ::close(reader);
}

// A pipe larger than 1 MiB already (where this process may make one) is not shrunk.
TEST(WidenOutputPipe, KeepsALargerPipe) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const bool made = ::fcntl(ends[1], F_SETPIPE_SZ, 2 << 20) == 2 << 20;
  if (made) WidenOutputPipe(ends[1]);
  const int size = ::fcntl(ends[1], F_GETPIPE_SZ);
  ::close(ends[0]);
  ::close(ends[1]);
  if (!made) GTEST_SKIP() << "this process may not make a pipe of 2 MiB";
  EXPECT_EQ(size, 2 << 20);
}

}  // namespace
}  // namespace qorvinta
