#include "engine/compound_scan.h"

#include <cassert>
#include <cstring>
#include <limits>
#include <memory>

namespace qorvinta {

namespace {

// A start position is tried only when this many bytes, itself included, lie from it to the
// end of the file: the chunk loop's last start index is m - 15 of m bytes.
constexpr std::size_t BytesNeededFromStart = ScanOverlap + 1;

constexpr std::uint64_t NoLimit = std::numeric_limits<std::uint64_t>::max();

// Last start position of the chunk that tries position q.
constexpr std::uint64_t ChunkEnd(std::uint64_t q) {
  const std::uint64_t chunk = (q - ScanStart) / ChunkStride;
  return ScanStart + chunk * ChunkStride + (ChunkStride - 1);
}

bool MarkerAt(const std::uint8_t* p, int row) {
  const std::string_view pattern = Row(row).pattern;
  return std::memcmp(p, pattern.data(), pattern.size()) == 0;
}

}  // namespace

std::optional<FoundRows> ScanCompoundFile(FileReader& file, std::span<std::uint8_t> buffer) {
  assert(buffer.size() >= 4096);
  static_assert(Row(WordScanRow).pattern[0] == Row(ExcelScanRow).pattern[0]);
  const auto first = static_cast<unsigned char>(Row(WordScanRow).pattern[0]);

  std::uint8_t* const data = buffer.data();
  const std::size_t capacity = buffer.size();
  FoundRows found = 0;
  std::uint64_t limit = NoLimit;   // set by the first hit: the end of its chunk
  std::uint64_t base = ScanStart;  // file offset of data[0]
  std::size_t kept = 0;            // bytes carried over from the block before

  for (;;) {
    const std::ptrdiff_t got = file.ReadAt(base + kept, data + kept, capacity - kept);
    if (got < 0) return std::nullopt;
    const bool at_end = static_cast<std::size_t>(got) < capacity - kept;
    const std::size_t len = kept + static_cast<std::size_t>(got);

    if (len >= BytesNeededFromStart) {
      std::uint64_t last = base + (len - BytesNeededFromStart);
      if (last > limit) last = limit;
      const std::uint8_t* p = data;
      const std::uint8_t* end = data + (last - base) + 1;  // one past the last start
      while (p < end) {
        p = static_cast<const std::uint8_t*>(
            std::memchr(p, first, static_cast<std::size_t>(end - p)));
        if (p == nullptr) break;
        for (const int row : {WordScanRow, ExcelScanRow}) {
          if (MarkerAt(p, row)) {
            found |= RowBit(row);
            if (limit == NoLimit) {
              // The rest of this chunk is still tried, nothing after it.
              limit = ChunkEnd(base + static_cast<std::uint64_t>(p - data));
              if (limit < last) {
                last = limit;
                end = data + (last - base) + 1;
              }
            }
          }
        }
        ++p;
      }
      if (limit != NoLimit && last == limit) return found;
    }
    if (at_end) return found;

    // Start positions from len - ScanOverlap on are tried with the next block.
    kept = len < ScanOverlap ? len : ScanOverlap;
    std::memmove(data, data + len - kept, kept);
    base += len - kept;
  }
}

std::span<std::uint8_t> ThreadScanBuffer() {
  thread_local std::unique_ptr<std::uint8_t[]> buffer;
  if (!buffer) buffer = std::make_unique_for_overwrite<std::uint8_t[]>(ScanBufferSize);
  return {buffer.get(), ScanBufferSize};
}

}  // namespace qorvinta
