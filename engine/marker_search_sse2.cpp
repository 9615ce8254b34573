#include "engine/marker_search.h"

#ifdef QORVINTA_X86_MARKER_SEARCH

#include <immintrin.h>

#include <bit>

// Every x86-64 processor has SSE2; a 32-bit build calls these only once it knows the
// processor has it.
#define QORVINTA_SSE2 __attribute__((target("sse2")))

namespace qorvinta::marker_search {

namespace {

constexpr std::size_t Lanes = 16;

QORVINTA_SSE2 inline __m128i Load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Lanes of the 16 bytes from p equal to c.
QORVINTA_SSE2 inline __m128i Equal(const std::uint8_t* p, char c) {
  return _mm_cmpeq_epi8(Load(p), _mm_set1_epi8(c));
}

// Lanes of the 16 bytes from p equal to the splat's byte.
QORVINTA_SSE2 inline __m128i EqualSplat(const std::uint8_t* p, const Splat<Lanes>& splat) {
  return _mm_cmpeq_epi8(Load(p), _mm_load_si128(reinterpret_cast<const __m128i*>(splat.bytes)));
}

QORVINTA_SSE2 inline bool None(__m128i lanes) {
  return _mm_movemask_epi8(lanes) == 0;
}

// Lanes of the start positions p to p + 15 that may hold a marker: the first byte matches,
// and the last byte of either marker. Bodies of the first byte, of the prefix or of markers
// cut short pass no lane.
QORVINTA_SSE2 inline __m128i CandidatesAt(const std::uint8_t* p) {
  return _mm_and_si128(Equal(p, First), _mm_or_si128(Equal(p + WordLast, WordMarker.back()),
                                                     Equal(p + ExcelLast, ExcelMarker.back())));
}

// Compares the 16 start positions from p with both markers in full, lane by lane, and
// gives the lanes where each starts.
QORVINTA_SSE2 inline void CompareGroup(const std::uint8_t* p, std::uint32_t& word_lanes,
                                       std::uint32_t& excel_lanes) {
  const MarkerSplats<Lanes>& splats = OpaqueSplats<Lanes>();
  __m128i prefix = EqualSplat(p, splats.word[0]);
  for (std::size_t i = 1; i < Prefix.size(); ++i) {
    prefix = _mm_and_si128(prefix, EqualSplat(p + i, splats.word[i]));
  }
  __m128i word = prefix;
  for (std::size_t i = Prefix.size(); i < WordMarker.size(); ++i) {
    word = _mm_and_si128(word, EqualSplat(p + i, splats.word[i]));
  }
  __m128i excel = prefix;
  for (std::size_t i = Prefix.size(); i < ExcelMarker.size(); ++i) {
    excel = _mm_and_si128(excel, EqualSplat(p + i, splats.excel[i]));
  }
  word_lanes = static_cast<std::uint32_t>(_mm_movemask_epi8(word));
  excel_lanes = static_cast<std::uint32_t>(_mm_movemask_epi8(excel));
}

// Takes the hits among the candidates of the 16 start positions from p that lie before the
// end of the window (which a hit may move).
QORVINTA_SSE2 inline void TestCandidates(ScanWindow& window, const std::uint8_t* p,
                                         __m128i candidates, const FullCompare& compare) {
  auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(candidates));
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
// byte it finds on, four groups of 16 start positions at a time get the candidate test, and
// each candidate the full compare, until a block holds no first byte at all.
QORVINTA_SSE2 void SearchSse2(ScanWindow& window) {
  constexpr std::size_t groups = 4;
  constexpr std::size_t block = groups * Lanes;
  const FullCompare compare;
  const std::uint8_t* p = window.data;
  while (p + Lanes <= window.end) {
    const void* next = std::memchr(p, First, static_cast<std::size_t>(window.end - p));
    if (next == nullptr) return;
    p = static_cast<const std::uint8_t*>(next);
    for (; p + block <= window.end; p += block) {
      __m128i candidates[groups];
      for (std::size_t g = 0; g < groups; ++g) candidates[g] = CandidatesAt(p + g * Lanes);
      if (None(_mm_or_si128(_mm_or_si128(candidates[0], candidates[1]),
                            _mm_or_si128(candidates[2], candidates[3])))) {
        if (None(_mm_or_si128(
                _mm_or_si128(Equal(p, First), Equal(p + Lanes, First)),
                _mm_or_si128(Equal(p + 2 * Lanes, First), Equal(p + 3 * Lanes, First))))) {
          break;
        }
        continue;
      }
      for (std::size_t g = 0; g < groups; ++g) {
        if (!None(candidates[g])) TestCandidates(window, p + g * Lanes, candidates[g], compare);
      }
    }
    if (p + block > window.end) {
      for (; p + Lanes <= window.end; p += Lanes) {
        if (const __m128i c = CandidatesAt(p); !None(c)) TestCandidates(window, p, c, compare);
      }
      break;
    }
    p += block;  // the block without a first byte
  }
  SearchPortable(window, p);  // fewer than 16 start positions left
}

}  // namespace qorvinta::marker_search

#endif
