#pragma once

// The vector search for the markers, written once for every vector width. A file that
// instantiates it defines QORVINTA_VECTOR_TARGET first, as the target attribute of its
// instruction set, so that only that file's code uses those instructions. Everything here is
// a template over the width's lanes type, so the code of two such files never mixes.
//
// The lanes type gives Vector, Width (start positions in one vector), GroupsPerStep (vectors
// tested per step before the step's branch), and Load, Splat, Equal, And, Or, None and Bits
// (one bit per lane, lane 0 lowest).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/marker_search.h"

#ifndef QORVINTA_VECTOR_TARGET
#error "QORVINTA_VECTOR_TARGET must name the target attribute before this header"
#endif

namespace qorvinta::marker_search {

// Where a near miss is rejected in the candidate test: the first two bytes, the byte that
// tells the markers apart, and each marker's last byte, which also rejects markers cut short.
inline constexpr std::size_t SecondAt = 1;
inline constexpr std::size_t SplitAt = Prefix.size();
static_assert(SecondAt < Prefix.size() && WordMarker[SplitAt] != ExcelMarker[SplitAt]);

// The tested bytes, each repeated over a vector.
template <typename Lanes>
struct TestedBytes {
  typename Lanes::Vector first;
  typename Lanes::Vector second;
  typename Lanes::Vector word_split;
  typename Lanes::Vector excel_split;
  typename Lanes::Vector word_last;
  typename Lanes::Vector excel_last;
};

template <typename Lanes>
QORVINTA_VECTOR_TARGET inline TestedBytes<Lanes> SplatTestedBytes() {
  return {Lanes::Splat(First),
          Lanes::Splat(Prefix[SecondAt]),
          Lanes::Splat(WordMarker[SplitAt]),
          Lanes::Splat(ExcelMarker[SplitAt]),
          Lanes::Splat(WordMarker.back()),
          Lanes::Splat(ExcelMarker.back())};
}

// The first half of the candidate test, for the Width start positions from p: the lanes of
// the first byte, of each marker's last byte, and of the first byte with either last byte. Bodies
// of the first byte, of the prefix or of markers cut short pass no lane of `ends`, and cost no
// more.
template <typename Lanes>
struct EndTest {
  typename Lanes::Vector first;
  typename Lanes::Vector word_last;
  typename Lanes::Vector excel_last;
  typename Lanes::Vector ends;
};

template <typename Lanes>
QORVINTA_VECTOR_TARGET inline EndTest<Lanes> EndsAt(const std::uint8_t* p,
                                                    const TestedBytes<Lanes>& bytes) {
  EndTest<Lanes> test;
  test.first = Lanes::Equal(Lanes::Load(p), bytes.first);
  test.word_last = Lanes::Equal(Lanes::Load(p + WordLast), bytes.word_last);
  test.excel_last = Lanes::Equal(Lanes::Load(p + ExcelLast), bytes.excel_last);
  test.ends = Lanes::And(test.first, Lanes::Or(test.word_last, test.excel_last));
  return test;
}

// The whole candidate test: the lanes that hold a marker's first two bytes, and the split
// byte and last byte of the same marker. A body must match all four of either marker to get
// past it: wrong in any one of them, a near miss costs nothing more than the test.
template <typename Lanes>
QORVINTA_VECTOR_TARGET inline typename Lanes::Vector CandidatesAt(const std::uint8_t* p,
                                                                  const TestedBytes<Lanes>& bytes,
                                                                  const EndTest<Lanes>& test) {
  const typename Lanes::Vector split = Lanes::Load(p + SplitAt);
  const typename Lanes::Vector word =
      Lanes::And(Lanes::Equal(split, bytes.word_split), test.word_last);
  const typename Lanes::Vector excel =
      Lanes::And(Lanes::Equal(split, bytes.excel_split), test.excel_last);
  const typename Lanes::Vector head =
      Lanes::And(test.first, Lanes::Equal(Lanes::Load(p + SecondAt), bytes.second));
  return Lanes::And(head, Lanes::Or(word, excel));
}

// Lanes of the Width start positions from p that hold the splat's byte i bytes on.
template <typename Lanes>
QORVINTA_VECTOR_TARGET inline typename Lanes::Vector EqualAt(const std::uint8_t* p, std::size_t i,
                                                             const Splat<Lanes::Width>& splat) {
  return Lanes::Equal(Lanes::Load(p + i), Lanes::Load(splat.bytes));
}

// Compares the candidates among the Width start positions from p with both markers, lane by
// lane, and gives the lanes where each starts. The candidate test has seen the first two
// bytes, and each marker's last byte together with its split byte: the split byte tells
// which marker a lane can hold, and the bytes in between are compared here.
template <typename Lanes>
QORVINTA_VECTOR_TARGET inline void CompareGroup(const std::uint8_t* p,
                                                typename Lanes::Vector candidates,
                                                std::uint64_t& word_lanes,
                                                std::uint64_t& excel_lanes) {
  const MarkerSplats<Lanes::Width>& splats = OpaqueSplats<Lanes::Width>();
  typename Lanes::Vector prefix = candidates;
  for (std::size_t i = SecondAt + 1; i < Prefix.size(); ++i) {
    prefix = Lanes::And(prefix, EqualAt<Lanes>(p, i, splats.word[i]));
  }
  typename Lanes::Vector word = prefix;
  for (std::size_t i = SplitAt; i < WordLast; ++i) {
    word = Lanes::And(word, EqualAt<Lanes>(p, i, splats.word[i]));
  }
  typename Lanes::Vector excel = prefix;
  for (std::size_t i = SplitAt; i < ExcelLast; ++i) {
    excel = Lanes::And(excel, EqualAt<Lanes>(p, i, splats.excel[i]));
  }
  word_lanes = Lanes::Bits(word);
  excel_lanes = Lanes::Bits(excel);
}

// Takes the hits among the candidates of the Width start positions from p that lie before
// the end of the window (which a hit may move).
template <typename Lanes>
QORVINTA_VECTOR_TARGET inline void TestCandidates(ScanWindow& window, const std::uint8_t* p,
                                                  typename Lanes::Vector candidates,
                                                  const FullCompare& compare) {
  std::uint64_t bits = Lanes::Bits(candidates);
  if (!TooManyOneByOne(bits)) {
    for (; bits != 0; bits &= bits - 1) {
      const std::uint8_t* at = p + std::countr_zero(bits);
      if (at >= window.end) return;
      if (const FoundRows rows = compare.MarkersAt(at)) TakeHit(window, at, rows);
    }
    return;
  }
  std::uint64_t word_lanes = 0;
  std::uint64_t excel_lanes = 0;
  CompareGroup<Lanes>(p, candidates, word_lanes, excel_lanes);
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

// Where the first byte is missing, the C library's memchr skips fastest. From each first
// byte it finds on, GroupsPerStep groups of start positions at a time get the candidate test,
// and each candidate the full compare, until a step holds no first byte at all.
template <typename Lanes>
QORVINTA_VECTOR_TARGET void SearchVector(ScanWindow& window) {
  using Vector = typename Lanes::Vector;
  constexpr std::size_t width = Lanes::Width;
  constexpr std::size_t groups = Lanes::GroupsPerStep;
  constexpr std::size_t step = groups * width;
  const TestedBytes<Lanes> bytes = SplatTestedBytes<Lanes>();
  const FullCompare compare;
  const std::uint8_t* p = window.data;
  while (p + width <= window.end) {
    const void* next = std::memchr(p, First, static_cast<std::size_t>(window.end - p));
    if (next == nullptr) return;
    p = static_cast<const std::uint8_t*>(next);
    for (; p + step <= window.end; p += step) {
      EndTest<Lanes> tests[groups];
      Vector any = Lanes::Splat(0);
      for (std::size_t g = 0; g < groups; ++g) {
        tests[g] = EndsAt<Lanes>(p + g * width, bytes);
        any = Lanes::Or(any, tests[g].ends);
      }
      if (Lanes::None(any)) {
        Vector firsts = tests[0].first;
        for (std::size_t g = 1; g < groups; ++g) firsts = Lanes::Or(firsts, tests[g].first);
        if (Lanes::None(firsts)) break;
        continue;
      }
      Vector candidates[groups];
      any = candidates[0] = CandidatesAt<Lanes>(p, bytes, tests[0]);
      for (std::size_t g = 1; g < groups; ++g) {
        candidates[g] = CandidatesAt<Lanes>(p + g * width, bytes, tests[g]);
        any = Lanes::Or(any, candidates[g]);
      }
      if (Lanes::None(any)) continue;
      for (std::size_t g = 0; g < groups; ++g) {
        if (!Lanes::None(candidates[g])) {
          TestCandidates<Lanes>(window, p + g * width, candidates[g], compare);
        }
      }
    }
    if (p + step > window.end) {
      for (; p + width <= window.end; p += width) {
        const Vector c = CandidatesAt<Lanes>(p, bytes, EndsAt<Lanes>(p, bytes));
        if (!Lanes::None(c)) TestCandidates<Lanes>(window, p, c, compare);
      }
      break;
    }
    p += step;  // the step without a first byte
  }
  SearchPortable(window, p);  // fewer than Width start positions left
}

}  // namespace qorvinta::marker_search
