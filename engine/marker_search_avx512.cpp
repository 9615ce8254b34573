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

// Where the bytes i on from the Width start positions of a step come from. A step needs them
// for each byte of the markers, and unaligned loads of a whole line nearly all straddle two
// cache lines; shifting two aligned lines in registers gives the same bytes for less.
struct UnalignedLoads {
  const std::uint8_t* p;
  template <std::size_t I>
  QORVINTA_AVX512_TARGET __m512i At() const {
    return _mm512_loadu_si512(p + I);
  }
};

// At the end of the window, where fewer positions are left, only the lanes of `live` are
// loaded: no byte past the last live position's marker is read.
struct MaskedLoads {
  const std::uint8_t* p;
  Lanes live;
  template <std::size_t I>
  QORVINTA_AVX512_TARGET __m512i At() const {
    return _mm512_maskz_loadu_epi8(live, p + I);
  }
};

// p is aligned to Width; the bytes of the markers of its last lane end in the next line.
struct AlignedShifts {
  __m512i line;
  __m512i line_on;  // line shifted by 16 bytes, the next line's first bytes after it

  QORVINTA_AVX512_TARGET explicit AlignedShifts(const std::uint8_t* p)
      : line(_mm512_load_si512(p)),
        line_on(_mm512_maskz_alignr_epi32(
            AllDwords, _mm512_maskz_loadu_epi8(NextLineBytes, p + Width), line, 4)) {}

  template <std::size_t I>
  QORVINTA_AVX512_TARGET __m512i At() const {
    static_assert(I < 16);
    if constexpr (I == 0) {
      return line;
    } else {
      return _mm512_alignr_epi8(line_on, line, I);
    }
  }

  static constexpr Lanes NextLineBytes = (Lanes{1} << ScanOverlap) - 1;
  static constexpr __mmask16 AllDwords = 0xFFFF;  // the unmasked form leaves a lane undefined
};

// The lanes among `lanes` whose byte I on is `byte`.
template <std::size_t I, typename Source>
QORVINTA_AVX512_TARGET inline Lanes EqualAt(Lanes lanes, const Source& bytes, char byte) {
  return _mm512_mask_cmpeq_epi8_mask(lanes, bytes.template At<I>(), _mm512_set1_epi8(byte));
}

// Each lane's bytes From to To (excluded) on, each XORed with the marker's byte there, ORed
// into `differences`: zero in the lanes where they all match.
template <std::size_t From, std::size_t To, typename Source>
QORVINTA_AVX512_TARGET inline __m512i Differences(__m512i differences, const Source& bytes,
                                                  std::string_view marker) {
  if constexpr (From < To) {
    constexpr int OrOfXor = 0xF6;  // a | (b ^ c)
    differences = _mm512_ternarylogic_epi64(differences, bytes.template At<From>(),
                                            _mm512_set1_epi8(marker[From]), OrOfXor);
    return Differences<From + 1, To>(differences, bytes, marker);
  } else {
    return differences;
  }
}

// The lanes of `candidates` where each marker starts. Every byte of both markers is tested
// in every lane, whatever the bytes, so that no branch depends on how many lanes pass. The
// bytes are compared in vector registers and only the result goes to a mask register: the
// same compares chained under masks, each writing a mask register, ran slower.
struct Hits {
  Lanes word;
  Lanes excel;
};

template <typename Source>
QORVINTA_AVX512_TARGET inline Hits HitsAt(const Source& bytes, Lanes candidates) {
  const __m512i none = _mm512_setzero_si512();
  // Two halves of the prefix, so that the chain of dependent instructions stays short.
  constexpr std::size_t half = Prefix.size() / 2;
  const __m512i prefix = _mm512_or_si512(Differences<0, half>(none, bytes, Prefix),
                                         Differences<half, Prefix.size()>(none, bytes, Prefix));
  const __m512i word = Differences<SplitAt, WordMarker.size()>(prefix, bytes, WordMarker);
  const __m512i excel = Differences<SplitAt, ExcelMarker.size()>(prefix, bytes, ExcelMarker);
  return {_mm512_mask_testn_epi8_mask(candidates, word, word),
          _mm512_mask_testn_epi8_mask(candidates, excel, excel)};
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

// The lanes of the first byte among `live`, the Width start positions from p or fewer, and
// the hits of the step. The candidate test first: the first two bytes, and a marker's split
// byte and last byte; only where a lane passes it, every byte of both markers.
template <typename Source>
QORVINTA_AVX512_TARGET inline Lanes SearchStep(ScanWindow& window, const std::uint8_t* p,
                                               const Source& bytes, Lanes live) {
  const Lanes first = EqualAt<0>(live, bytes, First);
  const Lanes word_end = EqualAt<WordLast>(first, bytes, WordMarker.back());
  const Lanes excel_end = EqualAt<ExcelLast>(first, bytes, ExcelMarker.back());
  if ((word_end | excel_end) != 0) {
    const Lanes candidates = EqualAt<1>(first, bytes, Prefix[1]) &
                             (EqualAt<SplitAt>(word_end, bytes, WordMarker[SplitAt]) |
                              EqualAt<SplitAt>(excel_end, bytes, ExcelMarker[SplitAt]));
    if (candidates != 0) {
      const Hits hits = HitsAt(bytes, candidates);
      if ((hits.word | hits.excel) != 0) TakeHits(window, p, hits);
    }
  }
  return first;
}

}  // namespace

QORVINTA_AVX512_TARGET void SearchAvx512(ScanWindow& window) {
  constexpr Lanes all = ~Lanes{0};
  const std::uint8_t* p = window.data;
  while (p < window.end) {
    const void* next = std::memchr(p, First, static_cast<std::size_t>(window.end - p));
    if (next == nullptr) return;
    p = static_cast<const std::uint8_t*>(next);
    Lanes first = all;
    if (p + Width <= window.end) {
      // One step from the first byte, then steps from aligned lines; the positions of both
      // that overlap are tried twice, which takes no hit twice.
      first = SearchStep(window, p, UnalignedLoads{p}, all);
      const auto address = reinterpret_cast<std::uintptr_t>(p) + Width;
      p = reinterpret_cast<const std::uint8_t*>(address - address % Width);
    }
    // Whole steps until one holds no first byte; then memchr skips on.
    while (first != 0 && p + Width <= window.end) {
      first = SearchStep(window, p, AlignedShifts(p), all);
      p += Width;
    }
    if (first == 0) continue;
    if (p < window.end) {
      // Fewer than Width start positions left, loaded under the mask of those there are.
      const auto left = static_cast<std::size_t>(window.end - p);
      const Lanes live = (Lanes{1} << left) - 1;
      SearchStep(window, p, MaskedLoads{p, live}, live);
    }
    return;
  }
}

}  // namespace qorvinta::marker_search

#endif
