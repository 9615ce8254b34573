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

}  // namespace

HeadFacts AnalyzeHead(std::span<const std::uint8_t> head) {
  assert(head.size() <= HeadSize);
  HeadFacts facts;
  facts.size = head.size();
  std::size_t text = 0;
  for (const std::uint8_t b : head) text += IsTextByte(b) ? 1 : 0;
  facts.text_bytes = text;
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
