// Files per second on small files (head only) and MB/s of the compound-file scan on 100 MB
// candidates of several bodies, all from the page cache.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/file_type_table.h"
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

}  // namespace

BENCHMARK_MAIN();
