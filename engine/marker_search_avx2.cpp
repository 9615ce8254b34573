#include "engine/marker_search.h"

#ifdef QORVINTA_X86_MARKER_SEARCH

#include <immintrin.h>

#include <bit>

// Only these functions use AVX2; the scan calls them once the processor is known to have it.
#define QORVINTA_AVX2 __attribute__((target("avx2")))

namespace qorvinta::marker_search {

namespace {

constexpr std::size_t Lanes = 32;

QORVINTA_AVX2 inline __m256i Load(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Lanes of the 32 bytes from p equal to c.
QORVINTA_AVX2 inline __m256i Equal(const std::uint8_t* p, char c) {
  return _mm256_cmpeq_epi8(Load(p), _mm256_set1_epi8(c));
}

// Lanes of the 32 bytes from p equal to the splat's byte.
QORVINTA_AVX2 inline __m256i EqualSplat(const std::uint8_t* p, const Splat<Lanes>& splat) {
  return _mm256_cmpeq_epi8(Load(p),
                           _mm256_load_si256(reinterpret_cast<const __m256i*>(splat.bytes)));
}

QORVINTA_AVX2 inline bool None(__m256i lanes) {
  return _mm256_testz_si256(lanes, lanes) != 0;
}

// Lanes of the start positions p to p + 31 that may hold a marker: the first byte matches,
// and the last byte of either marker. Bodies of the first byte, of the prefix or of markers
// cut short pass no lane.
QORVINTA_AVX2 inline __m256i CandidatesAt(const std::uint8_t* p) {
  return _mm256_and_si256(Equal(p, First),
                          _mm256_or_si256(Equal(p + WordLast, WordMarker.back()),
                                          Equal(p + ExcelLast, ExcelMarker.back())));
}

// Compares the 32 start positions from p with both markers in full, lane by lane, and
// gives the lanes where each starts.
QORVINTA_AVX2 inline void CompareGroup(const std::uint8_t* p, std::uint32_t& word_lanes,
                                       std::uint32_t& excel_lanes) {
  const MarkerSplats<Lanes>& splats = OpaqueSplats<Lanes>();
  __m256i prefix = EqualSplat(p, splats.word[0]);
  for (std::size_t i = 1; i < Prefix.size(); ++i) {
    prefix = _mm256_and_si256(prefix, EqualSplat(p + i, splats.word[i]));
  }
  __m256i word = prefix;
  for (std::size_t i = Prefix.size(); i < WordMarker.size(); ++i) {
    word = _mm256_and_si256(word, EqualSplat(p + i, splats.word[i]));
  }
  __m256i excel = prefix;
  for (std::size_t i = Prefix.size(); i < ExcelMarker.size(); ++i) {
    excel = _mm256_and_si256(excel, EqualSplat(p + i, splats.excel[i]));
  }
  word_lanes = static_cast<std::uint32_t>(_mm256_movemask_epi8(word));
  excel_lanes = static_cast<std::uint32_t>(_mm256_movemask_epi8(excel));
}

// Takes the hits among the candidates of the 32 start positions from p that lie before the
// end of the window (which a hit may move).
QORVINTA_AVX2 inline void TestCandidates(ScanWindow& window, const std::uint8_t* p,
                                         __m256i candidates, const FullCompare& compare) {
  auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(candidates));
  if (!TooManyOneByOne(bits)) {
    for (; bits != 0; bits &= bits - 1) {
      const std::uint8_t* at = p + std::countr_zero(bits);
      if (at >= window.end) return;
      if (const FoundRows rows = compare.MarkersAt(at)) TakeHit(window, at, rows);
    }
    return;
  }
  std::uint32_t word_lanes = 0;
  std::uint32_t excel_lanes = 0;
  CompareGroup(p, word_lanes, excel_lanes);
  for (bits = word_lanes | excel_lanes; bits != 0; bits &= bits - 1) {
    const int lane = std::countr_zero(bits);
    const std::uint8_t* at = p + lane;
    if (at >= window.end) return;
    FoundRows rows = 0;
    if ((word_lanes >> lane) & 1) rows |= RowBit(WordScanRow);
    if ((excel_lanes >> lane) & 1) rows |= RowBit(ExcelScanRow);
    TakeHit(window, at, rows);
  }
}

}  // namespace

// Where the first byte is missing, the C library's memchr skips fastest. From each first
// byte it finds on, two groups of 32 start positions at a time get the candidate test, and
// each candidate the full compare, until a block holds no first byte at all.
QORVINTA_AVX2 void SearchAvx2(ScanWindow& window) {
  const FullCompare compare;
  const std::uint8_t* p = window.data;
  while (p + Lanes <= window.end) {
    const void* next = std::memchr(p, First, static_cast<std::size_t>(window.end - p));
    if (next == nullptr) return;
    p = static_cast<const std::uint8_t*>(next);
    for (; p + 2 * Lanes <= window.end; p += 2 * Lanes) {
      const __m256i low = CandidatesAt(p);
      const __m256i high = CandidatesAt(p + Lanes);
      if (None(_mm256_or_si256(low, high))) {
        if (None(_mm256_or_si256(Equal(p, First), Equal(p + Lanes, First)))) break;
        continue;
      }
      if (!None(low)) TestCandidates(window, p, low, compare);
      if (!None(high)) TestCandidates(window, p + Lanes, high, compare);
    }
    if (p + 2 * Lanes > window.end) {
      if (p + Lanes <= window.end) {
        if (const __m256i c = CandidatesAt(p); !None(c)) TestCandidates(window, p, c, compare);
        p += Lanes;
      }
      break;
    }
    p += 2 * Lanes;  // the block without a first byte
  }
  SearchPortable(window, p);  // fewer than 32 start positions left
}

}  // namespace qorvinta::marker_search

#endif
