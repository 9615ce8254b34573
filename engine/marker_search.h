#pragma once

// The searches for the Word and Excel markers inside one read block of the compound scan.
// Every search tries the same start positions and takes the same hits; they differ only in
// the processor instructions they use.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

#include "engine/compound_scan.h"
#include "engine/file_type_table.h"
#include "engine/head_analysis.h"

namespace qorvinta::marker_search {

inline constexpr std::uint64_t NoLimit = std::numeric_limits<std::uint64_t>::max();

inline constexpr std::string_view WordMarker = Row(WordScanRow).pattern;
inline constexpr std::string_view ExcelMarker = Row(ExcelScanRow).pattern;

inline constexpr std::size_t CommonPrefixLength() {
  std::size_t n = 0;
  while (n < WordMarker.size() && n < ExcelMarker.size() && WordMarker[n] == ExcelMarker[n]) ++n;
  return n;
}

// "Microsoft ": both markers start with it.
inline constexpr std::string_view Prefix = WordMarker.substr(0, CommonPrefixLength());
inline constexpr char First = Prefix.front();
inline constexpr std::size_t WordLast = WordMarker.size() - 1;
inline constexpr std::size_t ExcelLast = ExcelMarker.size() - 1;

static_assert(Prefix.size() >= 1 && Prefix.size() < WordLast && Prefix.size() < ExcelLast);
static_assert(WordMarker.size() <= ScanOverlap + 1 && ExcelMarker.size() <= ScanOverlap + 1);
static_assert(WordMarker.size() < 16 && ExcelMarker.size() < 16);

// The start positions one read block offers the scan: those in [data, end) are tried. Each
// has ScanOverlap bytes after it in the buffer, enough for either marker.
struct ScanWindow {
  const std::uint8_t* data;  // holds the file's bytes from offset base on
  std::uint64_t base;
  std::uint64_t last;   // file offset of the last start position to try
  std::uint64_t limit;  // NoLimit, or the end of the chunk of the first hit
  const std::uint8_t* end;
  FoundRows found;
};

// Last start position of the chunk that tries position q.
constexpr std::uint64_t ChunkEnd(std::uint64_t q) {
  const std::uint64_t chunk = (q - ScanStart) / ChunkStride;
  return ScanStart + chunk * ChunkStride + (ChunkStride - 1);
}

// The rows of the markers starting at p.
inline FoundRows MarkersAt(const std::uint8_t* p) {
  FoundRows rows = 0;
  if (std::memcmp(p, WordMarker.data(), WordMarker.size()) == 0) rows |= RowBit(WordScanRow);
  if (std::memcmp(p, ExcelMarker.data(), ExcelMarker.size()) == 0) rows |= RowBit(ExcelScanRow);
  return rows;
}

// The markers of `rows` start at p. The first hit of the scan moves the end of the window to
// the end of the hit's chunk, never to p or before. Hits are taken in the order of their
// positions.
inline void TakeHit(ScanWindow& window, const std::uint8_t* p, FoundRows rows) {
  window.found |= rows;
  if (window.limit != NoLimit) return;
  // The rest of this chunk is still tried, nothing after it.
  window.limit = ChunkEnd(window.base + static_cast<std::uint64_t>(p - window.data));
  if (window.limit < window.last) {
    window.last = window.limit;
    window.end = window.data + (window.last - window.base) + 1;
  }
}

// Each byte of both markers repeated over a vector of Width bytes, for the compares of a
// whole group of start positions.
template <std::size_t Width>
struct alignas(Width) Splat {
  std::uint8_t bytes[Width];
};

template <std::size_t Width>
struct MarkerSplats {
  Splat<Width> word[16];
  Splat<Width> excel[16];
};

template <std::size_t Width>
inline constexpr MarkerSplats<Width> SplatsOfMarkers = [] {
  MarkerSplats<Width> splats{};
  for (std::size_t i = 0; i < WordMarker.size(); ++i) {
    for (std::uint8_t& byte : splats.word[i].bytes) byte = static_cast<std::uint8_t>(WordMarker[i]);
  }
  for (std::size_t i = 0; i < ExcelMarker.size(); ++i) {
    for (std::uint8_t& byte : splats.excel[i].bytes) {
      byte = static_cast<std::uint8_t>(ExcelMarker[i]);
    }
  }
  return splats;
}();

// The splats through a pointer the compiler cannot see through. Knowing the values, it
// would build each constant anew in a register at every use, three instructions where the
// compare can take its operand from memory.
template <std::size_t Width>
inline const MarkerSplats<Width>& OpaqueSplats() {
  const MarkerSplats<Width>* splats = &SplatsOfMarkers<Width>;
  asm("" : "+r"(splats));
  return *splats;
}

// A group of start positions with more than two candidates is compared in full, lane by
// lane in vector registers, rather than candidate by candidate: the cost of a group stays
// bounded whatever the bytes. True when bits holds more than two candidates.
template <typename Bits>
constexpr bool TooManyOneByOne(Bits bits) {
  bits &= bits - 1;
  bits &= bits - 1;
  return bits != 0;
}

// Each search tests, for many start positions at once, the first byte and the last byte of
// each marker; the vector searches also the second byte and the split byte after the prefix,
// which must belong to the same marker as the last byte. The rest is compared only where
// those match. The last bytes reject markers cut short ("Microsoft Wor"). No body makes a
// search step one position at a time: where the first byte is missing memchr skips, and a
// group of positions costs at most one full compare of the group.

// Plain C++ for any processor, eight positions in one 64-bit word. Tries the positions from
// `from` to the end of the window.
void SearchPortable(ScanWindow& window, const std::uint8_t* from);

#if defined(__x86_64__) || defined(__i386__)
#define QORVINTA_X86_MARKER_SEARCH 1

// Both markers compared with the sixteen bytes from a start position in one go each.
class FullCompare {
 public:
  __attribute__((target("sse2"))) FullCompare()
      : word_(Pattern(WordMarker)), excel_(Pattern(ExcelMarker)) {}

  // The rows of the markers starting at p; p[0] to p[15] are read.
  __attribute__((target("sse2"))) FoundRows MarkersAt(const std::uint8_t* p) const {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto word = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, word_)));
    const auto excel = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, excel_)));
    FoundRows rows = 0;
    if ((word & WordBits) == WordBits) rows |= RowBit(WordScanRow);
    if ((excel & ExcelBits) == ExcelBits) rows |= RowBit(ExcelScanRow);
    return rows;
  }

 private:
  static constexpr unsigned WordBits = (1u << WordMarker.size()) - 1;
  static constexpr unsigned ExcelBits = (1u << ExcelMarker.size()) - 1;

  __attribute__((target("sse2"))) static __m128i Pattern(std::string_view marker) {
    alignas(16) std::uint8_t bytes[16] = {};
    std::memcpy(bytes, marker.data(), marker.size());
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
  }

  __m128i word_;
  __m128i excel_;
};

// Sixteen positions at a time (every x86-64 processor has SSE2).
void SearchSse2(ScanWindow& window);
// Thirty-two positions at a time.
void SearchAvx2(ScanWindow& window);
// Sixty-four positions at a time, each step the same compares under masks whatever the bytes.
void SearchAvx512(ScanWindow& window);
#endif

}  // namespace qorvinta::marker_search
