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

// The lowest lane marked in a word that marks lanes by their top bit.
inline int LowestLane(std::uint64_t bits) {
  if constexpr (std::endian::native == std::endian::little) {
    return std::countr_zero(bits) / 8;
  } else {
    return std::countl_zero(bits) / 8;
  }
}

// Fewer than eight positions from a position that holds a marker, no position is a
// candidate: none of the marker's bytes after its first is the first byte, and none stands
// where a position before would need its last byte. So a word with two candidates or more
// holds no marker, and no word costs more than one compare.
constexpr bool NoCandidateNear(std::string_view marker) {
  for (std::size_t d = 1; d < Lanes; ++d) {
    if (marker[d] == First) return false;  // the position d after
    // The position d before needs its last byte of a marker inside this one.
    if (WordLast - d < marker.size() && marker[WordLast - d] == WordMarker.back()) return false;
    if (ExcelLast - d < marker.size() && marker[ExcelLast - d] == ExcelMarker.back()) return false;
  }
  return true;
}
static_assert(NoCandidateNear(WordMarker) && NoCandidateNear(ExcelMarker));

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
    // One candidate, or none: see NoCandidateNear.
    if (candidates != 0 && (candidates & (candidates - 1)) == 0) {
      const std::uint8_t* at = p + LowestLane(candidates);
      if (at >= window.end) return;
      if (const FoundRows rows = MarkersAt(at)) TakeHit(window, at, rows);
    }
    p += Lanes;
  }
  for (; p < window.end; ++p) {
    if (*p != static_cast<std::uint8_t>(First)) continue;
    if (const FoundRows rows = MarkersAt(p)) TakeHit(window, p, rows);
  }
}

}  // namespace qorvinta::marker_search
