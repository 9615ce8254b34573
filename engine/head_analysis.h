#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/file_type_table.h"

namespace qorvinta {

inline constexpr std::size_t HeadSize = 2500;

// Bit r of a FoundRows set stands for signature row r (1 to 13).
using FoundRows = std::uint16_t;
inline constexpr FoundRows RowBit(int row) {
  return static_cast<FoundRows>(1u << row);
}

// What the first bytes of a file say on their own.
struct HeadFacts {
  std::size_t size = 0;  // bytes read, at most HeadSize
  // Of those, bytes for which IsTextByte holds; once the non-text bytes alone rule text out,
  // counting may stop, and this is a lower bound that decides the same.
  std::size_t text_bytes = 0;
  FoundRows found = 0;  // fixed-offset rows (1 to 11) present at their offsets

  // More than 95 % text, tested exactly in integers.
  bool IsText() const { return 20 * text_bytes > 19 * size; }
  // Less than 99.9 % text.
  bool BelowBmpTextLimit() const { return 1000 * text_bytes < 999 * size; }
};

// Counts text bytes and tests rows 1 to 11 on the head of a file (at most HeadSize bytes).
HeadFacts AnalyzeHead(std::span<const std::uint8_t> head);

// A head that is no text, matches none of rows 1 to 11 and starts with the compound-file
// magic: only such a file is scanned for the Word and Excel markers.
bool IsCompoundCandidate(const HeadFacts& facts, std::span<const std::uint8_t> head);

// The kind decided from the head facts and the rows the compound-file scan found. An empty
// head is kind 0: nothing in it names a kind.
KindCode DecideKind(const HeadFacts& facts, FoundRows scan_found);

}  // namespace qorvinta
