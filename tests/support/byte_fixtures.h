#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace qorvinta::testing {

using Bytes = std::vector<std::uint8_t>;

// n printable letters: every byte is text and no signature can appear by chance.
inline Bytes TextBytes(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>('a' + i % 26);
  return b;
}

// n bytes of 0x01: every byte is non-text and none starts a signature.
inline Bytes BinaryBytes(std::size_t n) {
  return Bytes(n, 0x01);
}

// Places text with its first byte at the 1-based position `offset`, growing the bytes if
// needed.
inline Bytes& Put(Bytes& bytes, std::size_t offset, std::string_view text) {
  if (offset == 0) throw std::invalid_argument("offsets are 1-based");
  if (bytes.size() < offset - 1 + text.size()) bytes.resize(offset - 1 + text.size(), 0x01);
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[offset - 1 + i] = static_cast<std::uint8_t>(text[i]);
  }
  return bytes;
}

// The bytes with text placed as by Put.
inline Bytes Placed(Bytes bytes, std::size_t offset, std::string_view text) {
  Put(bytes, offset, text);
  return bytes;
}

// The first bytes of a compound (OLE2 structured storage) file.
inline constexpr std::string_view CompoundMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// A non-text file of `size` bytes that starts with the compound-file magic.
inline Bytes CompoundBytes(std::size_t size) {
  Bytes b = BinaryBytes(size);
  for (std::size_t i = 0; i < CompoundMagic.size() && i < size; ++i) {
    b[i] = static_cast<std::uint8_t>(CompoundMagic[i]);
  }
  return b;
}

}  // namespace qorvinta::testing
