#include "engine/compound_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/read_kind.h"
#include "platform/stream_file_reader.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/fake_file_reader.h"
#include "tests/support/pipe_feed.h"
#include "tests/support/reference_scan.h"

namespace qorvinta {
namespace {

using testing::Bytes;
using testing::CompoundBytes;
using testing::FakeFileReader;
using testing::PipeFeed;
using testing::Placed;
using testing::Put;
using testing::ReferenceChunkScan;

FoundRows ScanWith(const Bytes& file, std::size_t buffer_size, MarkerSearch search) {
  FakeFileReader files;
  files.files["f"] = file;
  EXPECT_TRUE(files.Open("f"));
  std::vector<std::uint8_t> buffer(buffer_size);
  const std::optional<FoundRows> found = ScanCompoundFile(files, buffer, search);
  EXPECT_TRUE(found.has_value());
  return found.value_or(0xFFFF);
}

// The same bytes through a pipe, read as the classifier reads a stream: the head first, then
// the scan from inside it.
FoundRows StreamScan(const Bytes& file, std::size_t buffer_size) {
  const PipeFeed pipe(file);
  StreamFileReader stream(pipe.read_end());
  std::uint8_t head[HeadSize];
  EXPECT_GE(stream.ReadAt(0, head, sizeof head), 0);
  std::vector<std::uint8_t> buffer(buffer_size);
  const std::optional<FoundRows> found = ScanCompoundFile(stream, buffer);
  EXPECT_TRUE(found.has_value());
  return found.value_or(0xFFFF);
}

const char* NameOf(MarkerSearch search) {
  switch (search) {
    case MarkerSearch::Avx512:
      return "avx512";
    case MarkerSearch::Avx2:
      return "avx2";
    case MarkerSearch::Sse2:
      return "sse2";
    case MarkerSearch::Portable:
      return "portable";
    default:
      return "fastest";
  }
}

// The block scan with every search this processor runs, and on a stream, which must all
// agree.
FoundRows FastScan(const Bytes& file, std::size_t buffer_size = ScanBufferSize) {
  const FoundRows fastest = ScanWith(file, buffer_size, MarkerSearch::Fastest);
  for (const MarkerSearch search : AvailableMarkerSearches()) {
    EXPECT_EQ(ScanWith(file, buffer_size, search), fastest)
        << "the " << NameOf(search) << " search differs, buffer " << buffer_size;
  }
  EXPECT_EQ(StreamScan(file, buffer_size), fastest)
      << "the scan of a stream differs, buffer " << buffer_size;
  return fastest;
}

constexpr std::string_view Word = "Microsoft Word";
constexpr std::string_view Excel = "Microsoft Excel";

KindCode KindOf(const Bytes& bytes) {
  FakeFileReader files;
  files.files["f"] = bytes;
  return ReadKind(files, "f");
}

// A compound candidate of non-text bytes whose body, from a little before the scan start on,
// repeats `unit`: the head stays non-text, so the file is scanned.
Bytes RepeatedBody(std::size_t size, std::string_view unit) {
  constexpr std::size_t from = 2000;
  Bytes bytes = CompoundBytes(size);
  for (std::size_t i = from; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(unit[(i - from) % unit.size()]);
  }
  return bytes;
}

// The reference tests run every search only if the list names each one this processor has.
TEST(CompoundScan, EverySearchOfTheProcessorIsListed) {
  const std::span<const MarkerSearch> searches = AvailableMarkerSearches();
  const auto listed = [&](MarkerSearch search) {
    return std::find(searches.begin(), searches.end(), search) != searches.end();
  };
  EXPECT_TRUE(listed(MarkerSearch::Portable));
  EXPECT_FALSE(listed(MarkerSearch::Fastest));
#if defined(__x86_64__)
  EXPECT_TRUE(listed(MarkerSearch::Sse2));
  EXPECT_EQ(listed(MarkerSearch::Avx2), __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(listed(MarkerSearch::Avx512), __builtin_cpu_supports("avx512bw") != 0);
#endif
}

// Each search is measured on one machine by naming it in the environment.
TEST(CompoundScan, SearchesAreNamedInTheEnvironment) {
  const struct {
    const char* name;
    MarkerSearch search;
  } cases[] = {
      {"avx512", MarkerSearch::Avx512}, {"avx2", MarkerSearch::Avx2},
      {"sse2", MarkerSearch::Sse2},     {"portable", MarkerSearch::Portable},
      {"", MarkerSearch::Fastest},      {"AVX2", MarkerSearch::Fastest},
      {"avx", MarkerSearch::Fastest},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkerSearchNamed(c.name), c.search) << c.name;
}

// The widest search is tried by every reference test below only where the processor has it.
TEST(CompoundScan, WidestSearchRunsHere) {
  const std::span<const MarkerSearch> searches = AvailableMarkerSearches();
  if (std::find(searches.begin(), searches.end(), MarkerSearch::Avx512) == searches.end()) {
    GTEST_SKIP() << "this processor has no AVX-512BW: the reference tests do not run that search";
  }
  EXPECT_EQ(searches.front(), MarkerSearch::Avx512);
}

TEST(CompoundScan, MarkerCases) {
  struct Case {
    const char* what;
    Bytes bytes;
    KindCode kind;
  };
  const Case cases[] = {
      {"excel at 3000", Placed(CompoundBytes(10000), 3000, Excel), 113},
      {"word at 3000", Placed(CompoundBytes(10000), 3000, Word), 112},
      {"word 3000 and excel 3100 share a chunk",
       Placed(Placed(CompoundBytes(10000), 3000, Word), 3100, Excel), 113},
      {"excel in a later chunk is never seen",
       Placed(Placed(CompoundBytes(10000), 3000, Word), 7000, Excel), 112},
      {"excel just past the chunk of the first hit is never seen",
       Placed(Placed(CompoundBytes(10000), 4561, Word), 4575, Excel), 112},
      {"marker straddling the first two chunks", Placed(CompoundBytes(10000), 4560, Word), 112},
      {"last start of the first chunk", Placed(CompoundBytes(10000), 4565, Excel), 113},
      {"first start of the second chunk", Placed(CompoundBytes(10000), 4566, Excel), 113},
      {"marker only before the scan start", Placed(CompoundBytes(10000), 2080, Excel), 0},
      {"marker at the scan start", Placed(CompoundBytes(10000), 2081, Excel), 113},
      {"excel ending at the last byte", Placed(CompoundBytes(5000), 5000 - 14, Excel), 0},
      {"excel ending at the next-to-last byte", Placed(CompoundBytes(5000), 5000 - 15, Excel), 113},
      {"word ending at the next-to-last byte", Placed(CompoundBytes(5000), 5000 - 14, Word), 0},
      {"word ending two bytes before the end", Placed(CompoundBytes(5000), 5000 - 15, Word), 112},
      {"shorter than 2096 bytes", Placed(CompoundBytes(2095), 2081, Word), 0},
      {"exactly 2096 bytes", Placed(CompoundBytes(2096), 2081, Word), 112},
      {"magic only", CompoundBytes(8), 0},
      {"seven bytes of magic", CompoundBytes(7), 0},
      {"excel after 600 kB of M", Placed(RepeatedBody(700000, "M"), 650000, Excel), 113},
      {"word among near-misses", Placed(RepeatedBody(9000, "Microsoft Wor"), 5000, Word), 112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KindOf(c.bytes), c.kind);
    EXPECT_EQ(FastScan(c.bytes), ReferenceChunkScan(c.bytes));
  }
}

// Markers at and around every chunk boundary of the first chunks, and near the end of files
// of many sizes, with blocks small enough that block boundaries fall everywhere too.
TEST(CompoundScan, BoundariesMatchTheChunkLoop) {
  for (const std::size_t buffer_size : {std::size_t{4096}, std::size_t{4099}, ScanBufferSize}) {
    for (int chunk = 0; chunk < 6; ++chunk) {
      const std::int64_t boundary = 2081 + 2485 * chunk;  // 1-based first start of the chunk
      for (std::int64_t d = -20; d <= 20; ++d) {
        for (const std::string_view marker : {Word, Excel}) {
          const Bytes bytes =
              Placed(CompoundBytes(20000), static_cast<std::size_t>(boundary + d), marker);
          ASSERT_EQ(FastScan(bytes, buffer_size), ReferenceChunkScan(bytes))
              << "buffer " << buffer_size << " at " << boundary + d;
        }
      }
    }
    for (std::size_t size = 2090; size < 2140; ++size) {
      for (std::size_t from_end = 14; from_end <= 18; ++from_end) {
        if (size < from_end + 2081) continue;
        const Bytes bytes = Placed(CompoundBytes(size), size - from_end + 1, Word);
        ASSERT_EQ(FastScan(bytes, buffer_size), ReferenceChunkScan(bytes)) << size;
      }
    }
  }
}

// Bodies full of the markers' first byte or of near-misses, which make a search that tries
// every candidate slow, with and without a real marker among them, across chunk and block
// boundaries.
TEST(CompoundScan, NearMissBodiesMatchTheChunkLoop) {
  const std::string_view bodies[] = {
      "M", "Microsoft X", "Microsoft Wor", "Microsoft Exce", "Microsoft ",
      "MMMMMMMMM         ",  // first and tenth byte of the prefix at every other start
      "Microsoft Exc Microsoft Wo", "MicrosoftWord",
      "Macrosoft Word ",  // prefix wrong only between its first and last byte
      "Microsoxt Excel",
      // First and last byte right at most start positions of a group: the full group compare
      "MMMMMMMMMMMMMddddddddddddd", "MMMMMMMMMMMMMMllllllllllllll", "MicrXYd",
      "MxxxxxxxxxxxxdM",  // one candidate in every fourteen positions
      // Right in every byte the candidate test of the vector searches sees, wrong in one it
      // does not: a candidate in every fifteen positions, each compared in full
      "Micrxsoft Word ", "Microsoft Wxrd ", "Micrxsoft Excel", "Microsoft Exxel",
      "MidxxxxxxxW",  // two or three candidates in 32 positions: one by one or the group
      // Three or more candidates in 16 positions: the full group compare
      "Mi?W??d", "Mil?E?", "MiMiMiMiMiW?WdWdWdWd?d",
      "Md",  // first and last byte at every other position
  };
  for (const std::string_view body : bodies) {
    for (const std::size_t buffer_size : {std::size_t{4096}, std::size_t{4099}, ScanBufferSize}) {
      for (std::size_t extra = 0; extra < 17; extra += 4) {
        const Bytes plain = RepeatedBody(20000 + extra, body);
        ASSERT_EQ(FastScan(plain, buffer_size), ReferenceChunkScan(plain))
            << body << " buffer " << buffer_size;
        for (int chunk = 0; chunk < 4; ++chunk) {
          for (const std::int64_t d : {-16, -15, -14, -3, 0, 1, 7}) {
            const auto at = static_cast<std::size_t>(2081 + 2485 * chunk + d);
            for (const std::string_view marker : {Word, Excel}) {
              const Bytes bytes = Placed(plain, at, marker);
              ASSERT_EQ(FastScan(bytes, buffer_size), ReferenceChunkScan(bytes))
                  << body << " buffer " << buffer_size << " at " << at;
            }
          }
        }
      }
    }
  }
}

// A marker at every alignment after a long stretch of first bytes or near-misses, where the
// scan moves in steps of several positions.
TEST(CompoundScan, MarkerAtEveryPositionAfterNearMisses) {
  // A first byte, then more than a block of positions without one.
  const std::string sparse = "M" + std::string(150, '\x01');
  for (const std::string_view body :
       {std::string_view("M"), std::string_view("MMMMMMMMM         "),
        std::string_view("Microsoft Wor"), std::string_view("MMMMMMMMMMMMMddddddddddddd"),
        std::string_view("Micrxsoft Word "), std::string_view("MidxxxxxxxW"),
        std::string_view("MiMiMiMiMiW?WdWdWdWd?d"), std::string_view(sparse)}) {
    const Bytes plain = RepeatedBody(9000, body);
    for (std::size_t at = 2600; at < 2600 + 300; ++at) {
      for (const std::string_view marker : {Word, Excel}) {
        const Bytes bytes = Placed(plain, at, marker);
        ASSERT_EQ(FastScan(bytes, ScanBufferSize), ReferenceChunkScan(bytes))
            << body << " at " << at;
      }
    }
  }
}

// Each marker wrong in one byte, or cut short, after start positions that pass the
// candidate test in bulk: a full compare of a group that skips any byte of a marker takes a
// near miss for a hit.
TEST(CompoundScan, NearMissesWrongInEachByteMatchTheChunkLoop) {
  // Candidates in bulk for the first bytes and last bytes alone, and for every byte the
  // vector searches test first.
  const std::string_view dense_bodies[] = {"MMMMMMMMMMMMMddddddddddddd", "MiMiMiMiMiW?WdWdWdWd?d"};
  std::vector<std::string> bodies;
  for (const std::string_view dense_body : dense_bodies) {
    const std::string dense(dense_body);
    for (const std::string_view marker : {Word, Excel}) {
      for (std::size_t i = 0; i < marker.size(); ++i) {
        std::string miss(marker);
        miss[i] = '?';
        // Odd lengths: the near miss falls on every lane of a group somewhere in the body.
        bodies.push_back(miss + dense + "\x01");
        bodies.push_back(dense + std::string(marker.substr(0, i)) + "\x01");
      }
    }
  }
  for (const std::string& body : bodies) {
    const Bytes plain = RepeatedBody(9000, body);
    ASSERT_EQ(FastScan(plain), ReferenceChunkScan(plain)) << body;
    for (std::size_t at = 2600; at < 2600 + 64; ++at) {
      const Bytes bytes = Placed(plain, at, Excel);
      ASSERT_EQ(FastScan(bytes), ReferenceChunkScan(bytes)) << body << " at " << at;
    }
  }
}

// Markers at every position near the end of a read block and of the file, after first
// bytes everywhere or nowhere: the last groups of a window are tried one by one.
TEST(CompoundScan, MarkersNearTheEndOfABlockMatchTheChunkLoop) {
  for (const std::string_view body : {"M", "\x01"}) {
    for (std::size_t size = 2200; size < 2300; size += 7) {
      const Bytes plain = RepeatedBody(size, body);
      for (std::size_t at = size - 90; at + 13 <= size; ++at) {
        for (const std::string_view marker : {Word, Excel}) {
          const Bytes bytes = Placed(plain, at, marker);
          ASSERT_EQ(FastScan(bytes), ReferenceChunkScan(bytes)) << size << " at " << at;
        }
      }
    }
    // Blocks of 4096 bytes, of which the last 15 open the next block.
    const Bytes plain = RepeatedBody(15000, body);
    for (std::size_t block = 1; block <= 3; ++block) {
      const std::size_t end = 2081 + block * (4096 - 15);
      for (std::size_t at = end - 90; at < end + 20; ++at) {
        for (const std::string_view marker : {Word, Excel}) {
          const Bytes bytes = Placed(plain, at, marker);
          ASSERT_EQ(FastScan(bytes, 4096), ReferenceChunkScan(bytes))
              << "block " << block << " at " << at;
        }
      }
    }
  }
}

TEST(CompoundScan, RandomFilesMatchTheChunkLoop) {
  std::mt19937 random(20261220);
  for (int round = 0; round < 400; ++round) {
    const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 30000)(random);
    Bytes bytes = CompoundBytes(size);
    const int markers = std::uniform_int_distribution<int>(0, 4)(random);
    for (int i = 0; i < markers && size > 2100; ++i) {
      const std::string_view marker = (random() % 2) ? Word : Excel;
      // Partial markers too: a prefix that must not count.
      const std::size_t length = (random() % 4 == 0) ? random() % marker.size() + 1 : marker.size();
      const std::size_t at = std::uniform_int_distribution<std::size_t>(2000, size - 1)(random);
      if (at + length - 1 <= size) Put(bytes, at, marker.substr(0, length));
    }
    const std::size_t buffer_size = (round % 2) ? 4096 + random() % 5000 : ScanBufferSize;
    ASSERT_EQ(FastScan(bytes, buffer_size), ReferenceChunkScan(bytes))
        << "round " << round << " size " << size;
  }
}

}  // namespace
}  // namespace qorvinta
