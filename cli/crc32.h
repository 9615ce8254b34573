#pragma once

#include <cstdint>
#include <string_view>

namespace qorvinta {

// The CRC-32 of ISO-HDLC (zlib, PNG, Ethernet) over the bytes, continued from crc (the CRC of
// the bytes before them, 0 for none).
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace qorvinta
