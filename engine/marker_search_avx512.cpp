#include "engine/marker_search.h"

#ifdef QORVINTA_X86_MARKER_SEARCH

#include <immintrin.h>

#include <bit>

// Only this file's functions use AVX-512; the scan calls them once the processor is known to
// have it.
#define QORVINTA_AVX512_TARGET __attribute__((target("avx512f,avx512bw")))

namespace qorvinta::marker_search {

namespace {

constexpr std::size_t Width = 64;  // start positions in one vector
constexpr std::size_t SplitAt = Prefix.size();

using Lanes = __mmask64;

// The bytes i on from the Width start positions from p. At the end of the window, where
// fewer positions are left, only the lanes of `live` are loaded: no byte past the last live
// position's marker is read.
template <bool AtEnd>
QORVINTA_AVX512_TARGET inline __m512i LoadAt(const std::uint8_t* p, std::size_t i, Lanes live) {
  if constexpr (AtEnd) {
    return _mm512_maskz_loadu_epi8(live, p + i);
  } else {
    return _mm512_loadu_si512(p + i);
  }
}

// The lanes among `lanes` whose byte i on is `byte`.
template <bool AtEnd>
QORVINTA_AVX512_TARGET inline Lanes EqualAt(Lanes lanes, const std::uint8_t* p, std::size_t i,
                                            char byte) {
  return _mm512_mask_cmpeq_epi8_mask(lanes, LoadAt<AtEnd>(p, i, lanes), _mm512_set1_epi8(byte));
}

// The lanes where each marker starts, among the start positions `live` of the Width from p.
// Every step costs the same few compares whatever the bytes: the first byte and both last
// bytes, and only where one of those lines up, every byte of both markers, each compare under
// the mask of the ones before, so that no branch depends on how many lanes pass.
struct Hits {
  Lanes word;
  Lanes excel;
};

template <bool AtEnd>
QORVINTA_AVX512_TARGET inline Hits HitsAt(const std::uint8_t* p, Lanes first) {
  Lanes prefix = first;
  for (std::size_t i = 1; i < Prefix.size(); ++i) prefix = EqualAt<AtEnd>(prefix, p, i, Prefix[i]);
  Lanes word = prefix;
  for (std::size_t i = SplitAt; i < WordMarker.size(); ++i) {
    word = EqualAt<AtEnd>(word, p, i, WordMarker[i]);
  }
  Lanes excel = prefix;
  for (std::size_t i = SplitAt; i < ExcelMarker.size(); ++i) {
    excel = EqualAt<AtEnd>(excel, p, i, ExcelMarker[i]);
  }
  return {word, excel};
}

// Takes the hits of one step in the order of their positions; a hit may move the end of the
// window before the later ones.
QORVINTA_AVX512_TARGET inline void TakeHits(ScanWindow& window, const std::uint8_t* p, Hits hits) {
  for (std::uint64_t bits = hits.word | hits.excel; bits != 0; bits &= bits - 1) {
    const int lane = std::countr_zero(bits);
    const std::uint8_t* at = p + lane;
    if (at >= window.end) return;
    FoundRows rows = 0;
    if ((hits.word >> lane) & 1) rows |= RowBit(WordScanRow);
    if ((hits.excel >> lane) & 1) rows |= RowBit(ExcelScanRow);
    TakeHit(window, at, rows);
  }
}

// The lanes of the first byte among `live` from p, and, when one of them has a marker's last
// byte where it needs it, the hits of the step.
template <bool AtEnd>
QORVINTA_AVX512_TARGET inline Lanes SearchStep(ScanWindow& window, const std::uint8_t* p,
                                               Lanes live) {
  const Lanes first = EqualAt<AtEnd>(live, p, 0, First);
  const Lanes ends = EqualAt<AtEnd>(first, p, WordLast, WordMarker.back()) |
                     EqualAt<AtEnd>(first, p, ExcelLast, ExcelMarker.back());
  if (ends != 0) {
    const Hits hits = HitsAt<AtEnd>(p, ends);
    if ((hits.word | hits.excel) != 0) TakeHits(window, p, hits);
  }
  return first;
}

}  // namespace

QORVINTA_AVX512_TARGET void SearchAvx512(ScanWindow& window) {
  const std::uint8_t* p = window.data;
  while (p < window.end) {
    const void* next = std::memchr(p, First, static_cast<std::size_t>(window.end - p));
    if (next == nullptr) return;
    p = static_cast<const std::uint8_t*>(next);
    // Whole steps until one holds no first byte; then memchr skips on.
    Lanes first = ~Lanes{0};
    while (first != 0 && p + Width <= window.end) {
      first = SearchStep<false>(window, p, ~Lanes{0});
      p += Width;
    }
    if (first == 0) continue;
    if (p < window.end) {
      // Fewer than Width start positions left, loaded under the mask of those there are.
      const auto left = static_cast<std::size_t>(window.end - p);
      SearchStep<true>(window, p, (Lanes{1} << left) - 1);
    }
    return;
  }
}

}  // namespace qorvinta::marker_search

#endif
