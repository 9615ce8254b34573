#include "platform/descriptor_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/child_process.h"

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

// The size of this process's descriptor table as the kernel reports it.
long TableSize() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("FDSize:")) return std::stol(line.substr(7));
  }
  return -1;
}

// The table holds at least the count asked for afterwards, up to what the process may have.
TEST(ReserveDescriptorTable, GrowsTheTableToTheCount) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  const long before = TableSize();
  if (before < 0) GTEST_SKIP() << "no FDSize in /proc/self/status";
  const long wanted = before * 4;
  // Before any other test of the process has grown it.
  if (static_cast<rlim_t>(wanted) > limit.rlim_cur) {
    GTEST_SKIP() << "the descriptor limit " << limit.rlim_cur << " is below " << wanted;
  }
  ReserveDescriptorTable(static_cast<int>(wanted));
  EXPECT_GE(TableSize(), wanted);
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

// The soft limit is raised to the count asked for, or to the hard limit below it, and never
// lowered; the hard limit stays. In a child process, whose limits start at soft 64, hard 4,096.
TEST(RaiseDescriptorLimit, RaisesTheSoftLimitAsFarAsTheHardOne) {
  struct Case {
    int count;
    rlim_t soft;  // afterwards
  };
  const Case cases[] = {{1000, 1000}, {4096, 4096}, {100000, 4096}, {10, 64}, {0, 64}, {-5, 64}};
  for (const Case& c : cases) {
    const testing::ProcessResult r = testing::RunChild([&] {
      rlimit limit{64, 4096};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 126;
      RaiseDescriptorLimit(c.count);
      if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 126;
      return limit.rlim_cur == c.soft && limit.rlim_max == 4096 ? 0 : 1;
    });
    EXPECT_EQ(r.status, 0) << c.count << " " << r.failure;
  }
}

}  // namespace
}  // namespace qorvinta
