#include "engine/marker_search.h"

#ifdef QORVINTA_X86_MARKER_SEARCH

#include <emmintrin.h>

// Every x86-64 processor has SSE2; a 32-bit build calls these only once it knows the
// processor has it.
#define QORVINTA_VECTOR_TARGET __attribute__((target("sse2")))

#include "engine/marker_search_vector.h"

namespace qorvinta::marker_search {

namespace {

// Sixteen start positions in one vector; four of them a step keep as many positions in
// flight as the wider search does.
struct Sse2Lanes {
  using Vector = __m128i;
  static constexpr std::size_t Width = 16;
  static constexpr std::size_t GroupsPerStep = 4;

  QORVINTA_VECTOR_TARGET static Vector Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  QORVINTA_VECTOR_TARGET static Vector Splat(char c) { return _mm_set1_epi8(c); }
  QORVINTA_VECTOR_TARGET static Vector Equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
  QORVINTA_VECTOR_TARGET static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
  QORVINTA_VECTOR_TARGET static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  QORVINTA_VECTOR_TARGET static bool None(Vector v) { return _mm_movemask_epi8(v) == 0; }
  QORVINTA_VECTOR_TARGET static std::uint64_t Bits(Vector v) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
  }
};

}  // namespace

QORVINTA_VECTOR_TARGET void SearchSse2(ScanWindow& window) {
  SearchVector<Sse2Lanes>(window);
}

}  // namespace qorvinta::marker_search

#endif
