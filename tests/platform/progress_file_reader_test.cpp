#include "platform/progress_file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <iostream>
#include <optional>

#include "platform/posix_file_reader.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/device_node.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

TEST(ProgressFileReader, CountsTheFurthestByteReadAndFailsOnceCancelled) {
  testing::TempDir dir;
  const std::string name = dir.Write("f", testing::TextBytes(1000));
  PosixFileReader files;
  ProgressFileReader reader(files);
  std::array<std::uint8_t, 400> buffer{};

  EXPECT_EQ(reader.Percent(), 0);
  ASSERT_TRUE(reader.Open(name));
  EXPECT_EQ(reader.ReadAt(100, buffer.data(), 400), 400);
  EXPECT_EQ(reader.Percent(), 50);
  EXPECT_EQ(reader.ReadAt(0, buffer.data(), 100), 100);  // not further: still half
  EXPECT_EQ(reader.Percent(), 50);
  EXPECT_EQ(reader.ReadAt(900, buffer.data(), 400), 100);
  EXPECT_EQ(reader.Percent(), 100);
  EXPECT_EQ(reader.ReadAt(2000, buffer.data(), 400), 0);
  EXPECT_TRUE(reader.Close());

  ASSERT_TRUE(reader.Open(name));  // a new file starts from nothing
  EXPECT_EQ(reader.Percent(), 0);
  reader.Cancel();
  EXPECT_TRUE(reader.Cancelled());
  EXPECT_EQ(reader.ReadAt(0, buffer.data(), 400), -1);
  EXPECT_TRUE(reader.Close());
  EXPECT_FALSE(reader.Open(name));
  EXPECT_TRUE(reader.IsRegularFile(name));
}

// What the reader behind it knows of the name passes through: an empty file is judged
// without an open, and a name swapped after the existence test names no file.
TEST(ProgressFileReader, PassesOnWhatTheExistenceTestSaw) {
  testing::TempDir dir;
  const std::string empty = dir.Write("empty", std::string());
  const std::string file = dir.Write("file", testing::TextBytes(10));
  PosixFileReader files;
  ProgressFileReader reader(files);

  ASSERT_TRUE(reader.IsRegularFile(empty));
  EXPECT_EQ(reader.SizeAtTest(empty), std::optional<std::uint64_t>(0));

  // The size the existence test saw is the one shown, whatever the file holds at the open.
  ASSERT_TRUE(reader.IsRegularFile(file));
  ASSERT_EQ(::truncate(file.c_str(), 40), 0);
  ASSERT_TRUE(reader.Open(file));
  std::array<std::uint8_t, 10> buffer{};
  EXPECT_EQ(reader.ReadAt(0, buffer.data(), 10), 10);
  EXPECT_EQ(reader.Percent(), 100);
  EXPECT_TRUE(reader.Close());

  // A device of the test's own stands for /dev/zero.
  const std::string zero = dir.Name("zero");
  if (!testing::MakeZeroDevice(zero)) {
    std::cout << testing::NoDeviceNodeHere << "\n";
    ASSERT_EQ(::mkfifo(zero.c_str(), 0600), 0);
  }
  ASSERT_TRUE(reader.IsRegularFile(file));
  ASSERT_EQ(::unlink(file.c_str()), 0);
  ASSERT_EQ(::symlink(zero.c_str(), file.c_str()), 0);
  EXPECT_FALSE(reader.Open(file));
  EXPECT_TRUE(reader.OpenFoundNoFile());
}

}  // namespace
}  // namespace qorvinta
