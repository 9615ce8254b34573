#include "engine/head_analysis.h"

#include <algorithm>
#include <cassert>

namespace qorvinta {

namespace {

bool MatchesAt(std::span<const std::uint8_t> bytes, std::size_t index, std::string_view pattern) {
  if (index > bytes.size() || bytes.size() - index < pattern.size()) return false;
  return std::equal(pattern.begin(), pattern.end(), bytes.begin() + static_cast<long>(index),
                    [](char p, std::uint8_t b) { return static_cast<std::uint8_t>(p) == b; });
}

// Counts in runs of bytes with a byte-wide counter, which the compiler turns into wide vector
// compares: the head of every file passes through here. A run is short enough for the counter
// (at most 255) and a whole number of the widest vectors, so that no run ends in a byte-by-byte
// tail. Stops as soon as the non-text bytes alone rule text out; the count is then a lower
// bound, which decides the same. Built once for each vector width, the widest the processor has
// taken at load time. Not under ThreadSanitizer, whose runtime is not up yet when the loader
// chooses the clone: such a build crashed before main.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define QORVINTA_COUNT_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define QORVINTA_COUNT_CLONES
#endif
QORVINTA_COUNT_CLONES std::size_t CountTextBytes(const std::uint8_t* bytes, std::size_t n) {
  std::size_t text = 0;
  std::size_t counted = 0;
  while (counted < n) {
    constexpr std::size_t CountedRun = 192;  // 3 x 64 bytes
    static_assert(CountedRun <= 255 && CountedRun % 64 == 0);
    const std::size_t run = n - counted < CountedRun ? n - counted : CountedRun;
    std::uint8_t count = 0;
    for (std::size_t i = 0; i < run; ++i) {
      count = static_cast<std::uint8_t>(count + IsTextByte(bytes[counted + i]));
    }
    text += count;
    counted += run;
    if (20 * (counted - text) >= n) break;  // at most 95 % text, whatever follows
  }
  return text;
}

}  // namespace

HeadFacts AnalyzeHead(std::span<const std::uint8_t> head) {
  assert(head.size() <= HeadSize);
  HeadFacts facts;
  facts.size = head.size();
  facts.text_bytes = CountTextBytes(head.data(), head.size());
  for (int row = 1; row <= FixedOffsetRows; ++row) {
    const SignatureRow& r = Row(row);
    if (MatchesAt(head, static_cast<std::size_t>(r.offset - 1), r.pattern)) {
      facts.found |= RowBit(row);
    }
  }
  return facts;
}

bool IsCompoundCandidate(const HeadFacts& facts, std::span<const std::uint8_t> head) {
  return facts.found == 0 && !facts.IsText() && head.size() >= CompoundFileMagic.size() &&
         std::equal(CompoundFileMagic.begin(), CompoundFileMagic.end(), head.begin());
}

KindCode DecideKind(const HeadFacts& facts, FoundRows scan_found) {
  if (facts.IsText()) {
    if (facts.BelowBmpTextLimit() && (facts.found & RowBit(BmpRow)) != 0) {
      return KindOfRow(BmpRow);
    }
    return KindText;
  }
  const FoundRows found = facts.found | scan_found;
  KindCode kind = KindOther;
  for (int row = 1; row <= static_cast<int>(SignatureTable.size()); ++row) {
    if ((found & RowBit(row)) != 0) kind = KindOfRow(row);
  }
  return kind;
}

}  // namespace qorvinta
