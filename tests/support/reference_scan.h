#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/head_analysis.h"

namespace qorvinta::testing {

// The classic chunk loop, step by step: 2500-byte reads advancing by m - 15, start indexes
// 1 to m - 15 for both markers, stop after the end-of-file test or the first chunk with a hit.
// The markers are written out here, not taken from the table under test.
inline FoundRows ReferenceChunkScan(const std::vector<std::uint8_t>& file) {
  FoundRows found = 0;
  std::int64_t position = 2080;
  std::uint8_t chunk[2500];
  bool hit = false;
  bool at_end = false;
  do {
    std::int64_t m = 0;
    if (position < static_cast<std::int64_t>(file.size())) {
      m = std::min<std::int64_t>(2500, static_cast<std::int64_t>(file.size()) - position);
      std::memcpy(chunk, file.data() + position, static_cast<std::size_t>(m));
    }
    at_end = position + m >= static_cast<std::int64_t>(file.size());
    position = position + m - 15;
    for (const auto& [row, pattern] : {std::pair<int, std::string_view>{12, "Microsoft Word"},
                                       std::pair<int, std::string_view>{13, "Microsoft Excel"}}) {
      for (std::int64_t k = 1; k <= m - 15; ++k) {
        if (chunk[k - 1] == static_cast<std::uint8_t>(pattern[0]) &&
            std::memcmp(chunk + k - 1, pattern.data(), pattern.size()) == 0) {
          found |= RowBit(row);
          hit = true;
        }
      }
    }
  } while (!at_end && !hit);
  return found;
}

}  // namespace qorvinta::testing
