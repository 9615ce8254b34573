#include "cli/crc32.h"

#include <gtest/gtest.h>

namespace qorvinta {
namespace {

// The check values of CRC-32/ISO-HDLC, the CRC that zlib's crc32() and Python's
// zlib.crc32() compute, so that a journal's checksums can be verified with either.
TEST(Crc32, GivesTheCheckValuesAndContinuesWhereItStopped) {
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  EXPECT_EQ(Crc32("56789", Crc32("1234")), 0xCBF43926u);
  EXPECT_EQ(Crc32(std::string_view("\0\xff", 2)), 0x6CDBFD72u);
}

}  // namespace
}  // namespace qorvinta
