// Files per second on small files (head only) and MB/s of the compound-file scan on 100 MB
// candidates of several bodies, all from the page cache.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/compound_scan.h"
#include "engine/file_type_table.h"
#include "engine/marker_search.h"
#include "engine/read_kind.h"
#include "platform/posix_file_reader.h"

namespace {

namespace fs = std::filesystem;

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "qorvinta-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string Write(const std::string& name, const std::vector<char>& bytes) const {
    const std::string full = (path_ / name).string();
    std::ofstream(full, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    return full;
  }

 private:
  fs::path path_;
};

BenchFolder& Folder() {
  static BenchFolder folder;
  return folder;
}

const std::vector<std::string>& SmallFiles() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> made;
    for (int i = 0; i < 2000; ++i) {
      std::vector<char> bytes(200 + (i * 37) % 3000, static_cast<char>(i % 3 ? 'x' : 1));
      if (i % 5 == 0) bytes[0] = 'M', bytes[1] = 'Z';
      made.push_back(Folder().Write("small-" + std::to_string(i), bytes));
    }
    return made;
  }();
  return names;
}

// Bodies of 100 MB compound-file candidates: no marker byte, the markers' first byte
// everywhere, and near-misses of the markers: cut short, wrong in a byte the candidate test
// of the vector searches sees ("Macrosoft Word "), wrong in one it does not (a candidate in
// every fifteen positions), and dense in candidates (every group compared in full).
constexpr std::string_view CandidateBodies[] = {
    "\x01",
    "M",
    "Microsoft ",
    "Microsoft X",
    "Microsoft Wor",
    "Microsoft Exce",
    "MMMMMMMMM         ",
    "Macrosoft Word ",
    "Md",
    "Micrxsoft Word ",
    "Microsoft Wxrd ",
    "Micrxsoft Excel",
    "MidxxxxxxxW",
    "Mi?W??d",
    "MiMiMiMiMiW?WdWdWdWd?d",
};

// A candidate (the magic, then a non-text head) whose body repeats CandidateBodies[i].
const std::string& Candidate(std::size_t i) {
  static std::string names[std::size(CandidateBodies)];
  if (names[i].empty()) {
    const std::string_view body = CandidateBodies[i];
    std::vector<char> bytes(100 * 1000 * 1000, 1);
    for (std::size_t at = 2500; at < bytes.size(); ++at) bytes[at] = body[at % body.size()];
    const unsigned char magic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(magic), std::end(magic), bytes.begin());
    names[i] = Folder().Write("candidate-" + std::to_string(i) + ".bin", bytes);
  }
  return names[i];
}

void BM_ClassifySmallFiles(benchmark::State& state) {
  const auto& names = SmallFiles();
  qorvinta::PosixFileReader files;
  for (auto _ : state) {
    for (const std::string& name : names) {
      benchmark::DoNotOptimize(files.IsRegularFile(name));
      benchmark::DoNotOptimize(qorvinta::ReadKind(files, name));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(names.size()));
}
BENCHMARK(BM_ClassifySmallFiles)->Unit(benchmark::kMillisecond);

void BM_CompoundScan(benchmark::State& state) {
  const auto body = static_cast<std::size_t>(state.range(0));
  const std::string& name = Candidate(body);
  state.SetLabel(
      std::string(CandidateBodies[body] == "\x01" ? "no marker byte" : CandidateBodies[body]));
  qorvinta::PosixFileReader files;
  for (auto _ : state) {
    const qorvinta::KindCode kind = qorvinta::ReadKind(files, name);
    if (kind != qorvinta::KindOther) state.SkipWithError("unexpected kind");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(fs::file_size(name)));
}
BENCHMARK(BM_CompoundScan)
    ->DenseRange(0, static_cast<int>(std::size(CandidateBodies)) - 1)
    ->Unit(benchmark::kMillisecond);

// The floor of an exact search whose cost does not depend on the bytes: what reading the
// file costs (as cat reads it), and reading it in the scan's blocks with every byte of both
// markers compared at every start position, in the fewest instructions each vector width
// allows and without a branch but the loop's. The scan of the worst bodies cannot beat it.
using FloorOfBlock = std::uint64_t (*)(const std::uint8_t* data, std::size_t positions);

#if defined(__x86_64__)
// The markers, and the length of the prefix they share, as the searches have them.
constexpr std::string_view FloorWord = qorvinta::marker_search::WordMarker;
constexpr std::string_view FloorExcel = qorvinta::marker_search::ExcelMarker;
constexpr std::size_t FloorPrefix = qorvinta::marker_search::Prefix.size();

// Sixteen positions: a load, a compare and an AND for each byte (SSE2 compares only aligned
// operands in memory).
__attribute__((target("sse2"))) std::uint64_t FloorSse2(const std::uint8_t* data,
                                                        std::size_t positions) {
  std::uint64_t any = 0;
  for (std::size_t at = 0; at + 16 <= positions; at += 16) {
    const std::uint8_t* p = data + at;
    const auto equal = [p](std::size_t i, char c) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                            _mm_set1_epi8(c));
    };
    __m128i prefix = equal(0, FloorWord[0]);
    for (std::size_t i = 1; i < FloorPrefix; ++i)
      prefix = _mm_and_si128(prefix, equal(i, FloorWord[i]));
    __m128i word = prefix;
    for (std::size_t i = FloorPrefix; i < FloorWord.size(); ++i)
      word = _mm_and_si128(word, equal(i, FloorWord[i]));
    __m128i excel = prefix;
    for (std::size_t i = FloorPrefix; i < FloorExcel.size(); ++i)
      excel = _mm_and_si128(excel, equal(i, FloorExcel[i]));
    any |= static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(word, excel)));
  }
  return any;
}

// Thirty-two positions: a compare with its load and an AND for each byte.
__attribute__((target("avx2"))) std::uint64_t FloorAvx2(const std::uint8_t* data,
                                                        std::size_t positions) {
  std::uint64_t any = 0;
  for (std::size_t at = 0; at + 32 <= positions; at += 32) {
    const std::uint8_t* p = data + at;
    const auto equal = [p](std::size_t i, char c) __attribute__((target("avx2"))) {
      return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)),
                               _mm256_set1_epi8(c));
    };
    __m256i prefix = equal(0, FloorWord[0]);
    for (std::size_t i = 1; i < FloorPrefix; ++i)
      prefix = _mm256_and_si256(prefix, equal(i, FloorWord[i]));
    __m256i word = prefix;
    for (std::size_t i = FloorPrefix; i < FloorWord.size(); ++i)
      word = _mm256_and_si256(word, equal(i, FloorWord[i]));
    __m256i excel = prefix;
    for (std::size_t i = FloorPrefix; i < FloorExcel.size(); ++i)
      excel = _mm256_and_si256(excel, equal(i, FloorExcel[i]));
    any |= static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(word, excel)));
  }
  return any;
}

// Sixty-four positions: one instruction for each byte (the OR of its XOR with the marker's
// byte), one test for zero for each marker, and the bytes from each start position shifted
// in registers out of two lines, since a load across two cache lines for each byte costs
// more.
template <std::size_t I>
__attribute__((target("avx512f,avx512bw"))) inline __m512i Differ(__m512i differences, __m512i line,
                                                                  __m512i line_on,
                                                                  std::string_view marker) {
  const __m512i bytes = I == 0 ? line : _mm512_alignr_epi8(line_on, line, I % 16);
  return _mm512_ternarylogic_epi64(differences, bytes, _mm512_set1_epi8(marker[I]), 0xF6);
}

template <std::size_t From, std::size_t... I>
__attribute__((target("avx512f,avx512bw"))) inline __m512i DifferAll(__m512i differences,
                                                                     __m512i line, __m512i line_on,
                                                                     std::string_view marker,
                                                                     std::index_sequence<I...>) {
  ((differences = Differ<From + I>(differences, line, line_on, marker)), ...);
  return differences;
}

__attribute__((target("avx512f,avx512bw"))) std::uint64_t FloorAvx512(const std::uint8_t* data,
                                                                      std::size_t positions) {
  std::uint64_t any = 0;
  for (std::size_t at = 0; at + 64 <= positions; at += 64) {
    const __m512i line = _mm512_loadu_si512(data + at);
    const __m512i line_on =
        _mm512_maskz_alignr_epi32(0xFFFF, _mm512_loadu_si512(data + at + 64), line, 4);
    const __m512i none = _mm512_setzero_si512();
    const __m512i prefix =
        DifferAll<0>(none, line, line_on, FloorWord, std::make_index_sequence<FloorPrefix>());
    const __m512i word =
        DifferAll<FloorPrefix>(prefix, line, line_on, FloorWord,
                               std::make_index_sequence<FloorWord.size() - FloorPrefix>());
    const __m512i excel =
        DifferAll<FloorPrefix>(prefix, line, line_on, FloorExcel,
                               std::make_index_sequence<FloorExcel.size() - FloorPrefix>());
    any |= _mm512_testn_epi8_mask(word, word) | _mm512_testn_epi8_mask(excel, excel);
  }
  return any;
}
#endif

// Reads the candidate of the densest body in the scan's blocks and runs `floor` over each
// (none: only the read, as cat does it).
void ReadInScanBlocks(benchmark::State& state, FloorOfBlock floor) {
  const std::string& name = Candidate(std::size(CandidateBodies) - 2);
  // A line after the block for the widest floor, which loads the line after each step.
  std::vector<std::uint8_t> block(qorvinta::ScanBufferSize + 64);
  for (auto _ : state) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError("cannot open the candidate");
      return;
    }
    std::uint64_t any = 0;
    for (;;) {
      const ssize_t got = ::read(fd, block.data(), qorvinta::ScanBufferSize);
      if (got <= 0) break;
      if (floor != nullptr) any |= floor(block.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    benchmark::DoNotOptimize(any);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(fs::file_size(name)));
}

void BM_ReadLikeCat(benchmark::State& state) {
  ReadInScanBlocks(state, nullptr);
}
BENCHMARK(BM_ReadLikeCat)->Unit(benchmark::kMillisecond);

#if defined(__x86_64__)
void BM_ExactScanFloor(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  state.SetLabel(std::to_string(width) + " positions a step");
  if (width == 64 && !__builtin_cpu_supports("avx512bw")) {
    state.SkipWithError("this processor has no AVX-512BW");
    return;
  }
  if (width == 32 && !__builtin_cpu_supports("avx2")) {
    state.SkipWithError("this processor has no AVX2");
    return;
  }
  ReadInScanBlocks(state, width == 64 ? FloorAvx512 : width == 32 ? FloorAvx2 : FloorSse2);
}
BENCHMARK(BM_ExactScanFloor)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
