#include "platform/descriptor_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

namespace qorvinta {
namespace {

// The numbers of the open descriptors (the listing's own among them, the same each time).
std::set<std::string> OpenDescriptors() {
  std::set<std::string> open;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    open.insert(entry.path().filename().string());
  }
  return open;
}

// Growing the table opens nothing and leaves a descriptor at the number it reaches as it
// was, whatever the count asked for (within the limit or beyond it).
TEST(ReserveDescriptorTable, LeavesEveryDescriptorAsItWas) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int high = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 300);
  ASSERT_GE(high, 300);
  for (const int count : {high + 1, high + 50, 1 << 30, 2, 0}) {
    const std::set<std::string> before = OpenDescriptors();
    ReserveDescriptorTable(count);
    EXPECT_EQ(OpenDescriptors(), before) << count;
    ASSERT_EQ(::write(high, "x", 1), 1) << count;
    char got = 0;
    ASSERT_EQ(::read(ends[0], &got, 1), 1) << count;
    EXPECT_EQ(got, 'x') << count;
  }
  ::close(high);
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace qorvinta
