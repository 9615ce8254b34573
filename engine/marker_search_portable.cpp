#include <bit>
#include <cstring>

#include "engine/marker_search.h"

namespace qorvinta::marker_search {

namespace {

constexpr std::size_t Lanes = 8;
constexpr std::uint64_t Ones = 0x0101010101010101;
constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7F;
constexpr std::uint64_t High = 0x8080808080808080;

inline std::uint64_t Load(const std::uint8_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The top bit of every byte of x equal to c, and no other bit. Exact: no carry crosses a
// byte.
inline std::uint64_t EqualBytes(std::uint64_t x, char c) {
  const std::uint64_t t = x ^ (Ones * static_cast<std::uint8_t>(c));
  return ~(((t & Low7) + Low7) | t) & High;
}

// In a word of top bits, one a lane: the lowest lane marked, the top bit of a lane and the
// word without its lowest lane.
inline int LowestLane(std::uint64_t bits) {
  if constexpr (std::endian::native == std::endian::little) {
    return std::countr_zero(bits) / 8;
  } else {
    return std::countl_zero(bits) / 8;
  }
}
inline std::uint64_t HighBitOfLane(int lane) {
  if constexpr (std::endian::native == std::endian::little) {
    return std::uint64_t{0x80} << (8 * lane);
  } else {
    return std::uint64_t{0x80} << (8 * (7 - lane));
  }
}
inline std::uint64_t WithoutLowestLane(std::uint64_t bits) {
  if constexpr (std::endian::native == std::endian::little) {
    return bits & (bits - 1);
  } else {
    return bits & ~(std::uint64_t{1} << (63 - std::countl_zero(bits)));
  }
}

// Lanes of the eight start positions from p where the markers start, compared in full.
inline void CompareWord(const std::uint8_t* p, std::uint64_t& word_lanes,
                        std::uint64_t& excel_lanes) {
  std::uint64_t prefix = EqualBytes(Load(p), Prefix[0]);
  for (std::size_t i = 1; i < Prefix.size(); ++i) prefix &= EqualBytes(Load(p + i), Prefix[i]);
  word_lanes = prefix;
  for (std::size_t i = Prefix.size(); i < WordMarker.size(); ++i) {
    word_lanes &= EqualBytes(Load(p + i), WordMarker[i]);
  }
  excel_lanes = prefix;
  for (std::size_t i = Prefix.size(); i < ExcelMarker.size(); ++i) {
    excel_lanes &= EqualBytes(Load(p + i), ExcelMarker[i]);
  }
}

// Takes the hits among the candidates of the eight start positions from p that lie before
// the end of the window (which a hit may move).
inline void TestCandidates(ScanWindow& window, const std::uint8_t* p, std::uint64_t candidates) {
  if (!TooManyOneByOne(candidates)) {
    for (std::uint64_t bits = candidates; bits != 0; bits = WithoutLowestLane(bits)) {
      const std::uint8_t* at = p + LowestLane(bits);
      if (at >= window.end) return;
      if (const FoundRows rows = MarkersAt(at)) TakeHit(window, at, rows);
    }
    return;
  }
  std::uint64_t word_lanes = 0;
  std::uint64_t excel_lanes = 0;
  CompareWord(p, word_lanes, excel_lanes);
  for (std::uint64_t bits = word_lanes | excel_lanes; bits != 0; bits = WithoutLowestLane(bits)) {
    const int lane = LowestLane(bits);
    const std::uint8_t* at = p + lane;
    if (at >= window.end) return;
    const std::uint64_t top = HighBitOfLane(lane);
    FoundRows rows = 0;
    if (word_lanes & top) rows |= RowBit(WordScanRow);
    if (excel_lanes & top) rows |= RowBit(ExcelScanRow);
    TakeHit(window, at, rows);
  }
}

// After this many words in a row without the first byte, the C library's memchr skips on.
constexpr int WordsBeforeSkipping = 4;

}  // namespace

void SearchPortable(ScanWindow& window, const std::uint8_t* from) {
  const std::uint8_t* p = from;
  int empty_words = 0;
  while (p + Lanes <= window.end) {
    const std::uint64_t first = EqualBytes(Load(p), First);
    if (first == 0) {
      p += Lanes;
      if (++empty_words < WordsBeforeSkipping) continue;
      empty_words = 0;
      if (p >= window.end) return;
      const void* next = std::memchr(p, First, static_cast<std::size_t>(window.end - p));
      if (next == nullptr) return;
      p = static_cast<const std::uint8_t*>(next);
      continue;
    }
    empty_words = 0;
    const std::uint64_t candidates = first & (EqualBytes(Load(p + WordLast), WordMarker.back()) |
                                              EqualBytes(Load(p + ExcelLast), ExcelMarker.back()));
    if (candidates != 0) TestCandidates(window, p, candidates);
    p += Lanes;
  }
  for (; p < window.end; ++p) {
    if (*p != static_cast<std::uint8_t>(First)) continue;
    if (const FoundRows rows = MarkersAt(p)) TakeHit(window, p, rows);
  }
}

}  // namespace qorvinta::marker_search
