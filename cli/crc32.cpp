/*
 * Computes a CRC-32 a byte at a time, lowest bit first, from a table worked out at compile time.
 */
#include "cli/crc32.h"

#include <array>

namespace qorvinta {

namespace {

constexpr std::array<std::uint32_t, 256> Table = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
    table[i] = value;
  }
  return table;
}();

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
  // Undoes the complement of the previous call's result, so that pieces chain into one CRC.
  crc = ~crc;
  for (const char byte : bytes)
    crc = Table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace qorvinta
