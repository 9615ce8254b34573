/*
 * Checks that ProgressFileReader, wrapped around a real file reader, reports progress as the
 * furthest byte read against the file's size, and that cancelling it stops reads and later opens.
 */
#include "commands/progress_file_reader.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/posix_file_reader.h"
#include "tests/support/byte_fixtures.h"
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
  // The read ends after 500 of the 1000 bytes, hence 50 percent.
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
  // The cancelled state outlives Close: the next Open fails too, while IsRegularFile still
  // answers.
  reader.Cancel();
  EXPECT_TRUE(reader.Cancelled());
  EXPECT_EQ(reader.ReadAt(0, buffer.data(), 400), -1);
  EXPECT_TRUE(reader.Close());
  EXPECT_FALSE(reader.Open(name));
  EXPECT_TRUE(reader.IsRegularFile(name));
}

}  // namespace
}  // namespace qorvinta
