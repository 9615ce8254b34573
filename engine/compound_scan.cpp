#include "engine/compound_scan.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QORVINTA_AVX2_SCAN 1
#endif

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

constexpr std::string_view WordMarker = Row(WordScanRow).pattern;
constexpr std::string_view ExcelMarker = Row(ExcelScanRow).pattern;

constexpr std::size_t CommonPrefixLength() {
  std::size_t n = 0;
  while (n < WordMarker.size() && n < ExcelMarker.size() && WordMarker[n] == ExcelMarker[n]) ++n;
  return n;
}

// "Microsoft ": both markers start with it, so one search finds the candidates of both.
constexpr std::string_view Prefix = WordMarker.substr(0, CommonPrefixLength());
static_assert(Prefix.size() >= 2 && Prefix.size() <= ScanOverlap);

// The start positions one read block offers the scan: those in [data, end) are tried. Each
// has ScanOverlap bytes after it in the buffer, enough for either marker.
struct ScanWindow {
  const std::uint8_t* data;  // holds the file's bytes from offset base on
  std::uint64_t base;
  std::uint64_t last;   // file offset of the last start position to try
  std::uint64_t limit;  // NoLimit, or the end of the chunk of the first hit
  const std::uint8_t* end;
  FoundRows found;
};

// The rows of the markers starting at p.
inline FoundRows MarkersAt(const std::uint8_t* p) {
  FoundRows rows = 0;
  if (std::memcmp(p, WordMarker.data(), WordMarker.size()) == 0) rows |= RowBit(WordScanRow);
  if (std::memcmp(p, ExcelMarker.data(), ExcelMarker.size()) == 0) rows |= RowBit(ExcelScanRow);
  return rows;
}

// The markers of `rows` start at p. The first hit of the scan moves the end of the window to
// the end of the hit's chunk, never to p or before.
inline void TakeHit(ScanWindow& window, const std::uint8_t* p, FoundRows rows) {
  window.found |= rows;
  if (window.limit != NoLimit) return;
  // The rest of this chunk is still tried, nothing after it.
  window.limit = ChunkEnd(window.base + static_cast<std::uint64_t>(p - window.data));
  if (window.limit < window.last) {
    window.last = window.limit;
    window.end = window.data + (window.last - window.base) + 1;
  }
}

// Horspool's shift for the byte under the last position of the prefix: how far the prefix
// may move on before that byte could match it again.
constexpr std::array<std::uint8_t, 256> PrefixShift = [] {
  std::array<std::uint8_t, 256> shift{};
  shift.fill(static_cast<std::uint8_t>(Prefix.size()));
  for (std::size_t i = 0; i + 1 < Prefix.size(); ++i) {
    shift[static_cast<std::uint8_t>(Prefix[i])] = static_cast<std::uint8_t>(Prefix.size() - 1 - i);
  }
  return shift;
}();

// Tries the start positions from `from` to the end of the window, with Horspool's search for
// the prefix: at most a few byte tests per position, whatever the bytes.
void ScanPortable(ScanWindow& window, const std::uint8_t* from) {
  constexpr std::size_t last = Prefix.size() - 1;
  for (const std::uint8_t* p = from; p < window.end; p += PrefixShift[p[last]]) {
    if (p[last] == static_cast<std::uint8_t>(Prefix[last]) &&
        std::memcmp(p, Prefix.data(), last) == 0) {
      if (const FoundRows rows = MarkersAt(p)) TakeHit(window, p, rows);
    }
  }
}

#ifdef QORVINTA_AVX2_SCAN
// Lanes of the 32 bytes from p equal to c.
__attribute__((target("avx2"))) inline __m256i Equal(const std::uint8_t* p, char c) {
  return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                           _mm256_set1_epi8(c));
}

// Lanes of the 32 start positions from p that hold the prefix's first and last byte.
__attribute__((target("avx2"))) inline __m256i PairTest(const std::uint8_t* p) {
  return _mm256_and_si256(Equal(p, Prefix.front()), Equal(p + Prefix.size() - 1, Prefix.back()));
}

// Tests the 32 start positions from p fully and takes the markers' hits among them before
// the end of the window (which a hit may move).
__attribute__((target("avx2"))) inline void TestGroup(ScanWindow& window, const std::uint8_t* p) {
  __m256i prefix = PairTest(p);
  if (_mm256_testz_si256(prefix, prefix)) return;
  for (std::size_t i = 1; i + 1 < Prefix.size(); ++i) {
    prefix = _mm256_and_si256(prefix, Equal(p + i, Prefix[i]));
  }
  if (_mm256_testz_si256(prefix, prefix)) return;
  __m256i word = prefix;
  for (std::size_t i = Prefix.size(); i < WordMarker.size(); ++i) {
    word = _mm256_and_si256(word, Equal(p + i, WordMarker[i]));
  }
  __m256i excel = prefix;
  for (std::size_t i = Prefix.size(); i < ExcelMarker.size(); ++i) {
    excel = _mm256_and_si256(excel, Equal(p + i, ExcelMarker[i]));
  }
  const auto word_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(word));
  const auto excel_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(excel));
  for (std::uint32_t bits = word_bits | excel_bits; bits != 0; bits &= bits - 1) {
    const int lane = std::countr_zero(bits);
    const std::uint8_t* hit = p + lane;
    if (hit >= window.end) return;
    FoundRows rows = 0;
    if ((word_bits >> lane) & 1) rows |= RowBit(WordScanRow);
    if ((excel_bits >> lane) & 1) rows |= RowBit(ExcelScanRow);
    TakeHit(window, hit, rows);
  }
}

// Where the prefix's first byte is missing, the C library's memchr skips fastest. From each
// first byte it finds on, thirty-two start positions at a time are tested against the
// prefix's first and last byte, and where both match against the rest of both markers,
// until four groups in a row hold no first byte. No input makes that slow: a body of the
// first byte fails the pair test everywhere, and one that passes it often, or is full of
// the prefix, costs one full thirty-two-lane test per thirty-two positions.
__attribute__((target("avx2"))) void ScanAvx2(ScanWindow& window) {
  constexpr std::size_t lanes = 32;
  const std::uint8_t* p = window.data;
  while (p + lanes <= window.end) {
    const void* first = std::memchr(p, Prefix[0], static_cast<std::size_t>(window.end - p));
    if (first == nullptr) return;
    p = static_cast<const std::uint8_t*>(first);
    while (p + lanes <= window.end) {
      if (p + 4 * lanes <= window.end) {
        const __m256i any = _mm256_or_si256(
            _mm256_or_si256(Equal(p, Prefix[0]), Equal(p + lanes, Prefix[0])),
            _mm256_or_si256(Equal(p + 2 * lanes, Prefix[0]), Equal(p + 3 * lanes, Prefix[0])));
        if (_mm256_testz_si256(any, any)) {
          p += 4 * lanes;
          break;  // back to memchr
        }
        const __m256i pair =
            _mm256_or_si256(_mm256_or_si256(PairTest(p), PairTest(p + lanes)),
                            _mm256_or_si256(PairTest(p + 2 * lanes), PairTest(p + 3 * lanes)));
        if (_mm256_testz_si256(pair, pair)) {
          p += 4 * lanes;
          continue;
        }
      }
      TestGroup(window, p);
      p += lanes;
    }
  }
  ScanPortable(window, p);  // fewer than 32 start positions left
}
#endif

bool UseAvx2(PrefixSearch search) {
#ifdef QORVINTA_AVX2_SCAN
  static const bool available = __builtin_cpu_supports("avx2");
  return search == PrefixSearch::Fastest && available;
#else
  (void)search;
  return false;
#endif
}

}  // namespace

std::optional<FoundRows> ScanCompoundFile(FileReader& file, std::span<std::uint8_t> buffer,
                                          PrefixSearch search) {
  assert(buffer.size() >= 4096);
  const bool avx2 = UseAvx2(search);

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
#ifdef QORVINTA_AVX2_SCAN
      if (avx2) {
        ScanAvx2(window);
      } else {
        ScanPortable(window, data);
      }
#else
      ScanPortable(window, data);
#endif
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
