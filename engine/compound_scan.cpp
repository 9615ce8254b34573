#include "engine/compound_scan.h"

#include <array>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/marker_search.h"

namespace qorvinta {

namespace {

using marker_search::NoLimit;
using marker_search::ScanWindow;

// A start position is tried only when this many bytes, itself included, lie from it to the
// end of the file: the chunk loop's last start index is m - 15 of m bytes.
constexpr std::size_t BytesNeededFromStart = ScanOverlap + 1;

bool Runs(MarkerSearch search) {
#ifdef QORVINTA_X86_MARKER_SEARCH
  static const bool avx512 = __builtin_cpu_supports("avx512bw") != 0;
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool sse2 = __builtin_cpu_supports("sse2");
  switch (search) {
    case MarkerSearch::Avx512:
      return avx512;
    case MarkerSearch::Avx2:
      return avx2;
    case MarkerSearch::Sse2:
      return sse2;
    default:
      return true;
  }
#else
  return search == MarkerSearch::Portable || search == MarkerSearch::Fastest;
#endif
}

// The search the environment asks for, or Fastest.
MarkerSearch RequestedSearch() {
  const char* named = std::getenv("QORVINTA_MARKER_SEARCH");
  return named == nullptr ? MarkerSearch::Fastest : MarkerSearchNamed(named);
}

// The search that runs for the one asked for.
MarkerSearch Resolve(MarkerSearch search) {
  if (search == MarkerSearch::Fastest) {
    static const MarkerSearch requested = RequestedSearch();
    search = requested;
    if (search == MarkerSearch::Fastest) search = MarkerSearch::Avx512;
  }
  if (search == MarkerSearch::Avx512 && !Runs(search)) search = MarkerSearch::Avx2;
  if (search == MarkerSearch::Avx2 && !Runs(search)) search = MarkerSearch::Sse2;
  if (search == MarkerSearch::Sse2 && !Runs(search)) search = MarkerSearch::Portable;
  return search;
}

void Search(MarkerSearch search, ScanWindow& window) {
  switch (search) {
#ifdef QORVINTA_X86_MARKER_SEARCH
    case MarkerSearch::Avx512:
      marker_search::SearchAvx512(window);
      return;
    case MarkerSearch::Avx2:
      marker_search::SearchAvx2(window);
      return;
    case MarkerSearch::Sse2:
      marker_search::SearchSse2(window);
      return;
#endif
    default:
      marker_search::SearchPortable(window, window.data);
      return;
  }
}

}  // namespace

MarkerSearch MarkerSearchNamed(std::string_view name) {
  if (name == "avx512") return MarkerSearch::Avx512;
  if (name == "avx2") return MarkerSearch::Avx2;
  if (name == "sse2") return MarkerSearch::Sse2;
  if (name == "portable") return MarkerSearch::Portable;
  return MarkerSearch::Fastest;
}

std::span<const MarkerSearch> AvailableMarkerSearches() {
  static const auto searches = [] {
    std::array<MarkerSearch, 4> found{};
    std::size_t n = 0;
    for (const MarkerSearch search :
         {MarkerSearch::Avx512, MarkerSearch::Avx2, MarkerSearch::Sse2}) {
      if (Runs(search)) found[n++] = search;
    }
    found[n++] = MarkerSearch::Portable;
    return std::pair{found, n};
  }();
  return {searches.first.data(), searches.second};
}

std::optional<FoundRows> ScanCompoundFile(FileReader& file, std::span<std::uint8_t> buffer,
                                          MarkerSearch search) {
  assert(buffer.size() >= 4096);
  search = Resolve(search);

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
      ScanWindow window{data, base, base + (len - BytesNeededFromStart), limit, nullptr, found};
      if (window.last > limit) window.last = limit;
      window.end = data + (window.last - base) + 1;  // one past the last start
      Search(search, window);
      found = window.found;
      limit = window.limit;
      if (limit != NoLimit && window.last == limit) return found;
    }
    if (at_end) return found;

    // Start positions from len - ScanOverlap on are tried with the next window.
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
