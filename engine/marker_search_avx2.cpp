#include "engine/marker_search.h"

#ifdef QORVINTA_X86_MARKER_SEARCH

#include <immintrin.h>

// Only this file's functions use AVX2; the scan calls them once the processor is known to
// have it.
#define QORVINTA_VECTOR_TARGET __attribute__((target("avx2")))

#include "engine/marker_search_vector.h"

namespace qorvinta::marker_search {

namespace {

// Thirty-two start positions in one vector.
struct Avx2Lanes {
  using Vector = __m256i;
  static constexpr std::size_t Width = 32;
  static constexpr std::size_t GroupsPerStep = 2;

  QORVINTA_VECTOR_TARGET static Vector Load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  QORVINTA_VECTOR_TARGET static Vector Splat(char c) { return _mm256_set1_epi8(c); }
  QORVINTA_VECTOR_TARGET static Vector Equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
  QORVINTA_VECTOR_TARGET static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  QORVINTA_VECTOR_TARGET static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  QORVINTA_VECTOR_TARGET static bool None(Vector v) { return _mm256_testz_si256(v, v) != 0; }
  QORVINTA_VECTOR_TARGET static std::uint64_t Bits(Vector v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  }
};

}  // namespace

QORVINTA_VECTOR_TARGET void SearchAvx2(ScanWindow& window) {
  SearchVector<Avx2Lanes>(window);
}

}  // namespace qorvinta::marker_search

#endif
