#include "cli/batch_classifier.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/byte_fixtures.h"
#include "tests/support/run_within.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::CompoundBytes;
using testing::Placed;
using testing::TempDir;
using testing::TextBytes;

using Results = std::vector<std::pair<std::string, std::int16_t>>;

Results ClassifyAll(unsigned jobs, const std::vector<std::string>& names) {
  Results results;
  BatchClassifier classifier(jobs, [&](const std::string& name, std::int16_t result) {
    results.emplace_back(name, result);
  });
  for (const std::string& name : names) classifier.Add(name);
  classifier.Finish();
  return results;
}

// Files of several kinds in two folders, and names that denote no file.
class BatchClassifierTest : public ::testing::Test {
 protected:
  const std::thread::id caller = std::this_thread::get_id();

  void SetUp() override {
    std::filesystem::create_directory(dir.Name("sub"));
    expected[dir.Write("memo.txt", TextBytes(50))] = 1;
    expected[dir.Write("picture", Placed(BinaryBytes(60), 1, "GIF89a"))] = 108;
    expected[dir.Write("sub/book.bin", Placed(CompoundBytes(9000), 3000, "Microsoft Excel"))] = 113;
    expected[dir.Write("sub/prog", Placed(BinaryBytes(60), 1, "MZ"))] = 105;
    expected[dir.Write("sub/other", BinaryBytes(60))] = 0;
    expected[dir.Name("missing")] = NotAFile;
    expected[dir.Name("sub")] = NotAFile;
    expected[""] = NotAFile;
  }

  // count names cycling through the fixtures with a stride, so that names of one folder
  // follow each other sometimes and sometimes not.
  std::vector<std::string> Names(std::size_t count) const {
    std::vector<std::string> all;
    for (const auto& [name, kind] : expected) all.push_back(name);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) names.push_back(all[(i * 3 + i / 7) % all.size()]);
    return names;
  }

  Results Expected(const std::vector<std::string>& names) const {
    Results results;
    for (const std::string& name : names) results.emplace_back(name, expected.at(name));
    return results;
  }

  TempDir dir;
  std::map<std::string, std::int16_t> expected;
};

// More names than several batches hold, so that batches are classified while earlier ones
// are handed over; every job count gives the same results in the same order.
// In a child process that a minute ends: a classifier that loses track of a name waits for
// it for ever.
TEST_F(BatchClassifierTest, ResultsInTheOrderOfTheNamesForAnyJobCount) {
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{1}, std::size_t{33}, std::size_t{4096}, std::size_t{20000}}) {
    const std::vector<std::string> names = Names(count);
    const Results wanted = Expected(names);
    for (const unsigned jobs : {1u, 2u, 15u, 64u}) {
      const int status =
          testing::RunWithin(60, [&] { return ClassifyAll(jobs, names) == wanted ? 0 : 1; });
      ASSERT_EQ(status, 0) << count << " names, " << jobs
                           << " jobs: " << (status == 1 ? "wrong results" : "no end");
    }
  }
}

TEST_F(BatchClassifierTest, FinishHandsOverEverythingAndMoreNamesMayFollow) {
  const std::vector<std::string> names = Names(9000);
  Results results;
  BatchClassifier classifier(
      4, [&](const std::string& name, std::int16_t result) { results.emplace_back(name, result); });
  for (std::size_t i = 0; i < 5000; ++i) classifier.Add(names[i]);
  classifier.Finish();
  EXPECT_EQ(results, Expected({names.begin(), names.begin() + 5000}));
  for (std::size_t i = 5000; i < names.size(); ++i) classifier.Add(names[i]);
  classifier.Finish();
  EXPECT_EQ(results, Expected(names));
}

// Results reach the sink on the thread that adds the names, whichever thread classified
// them.
TEST_F(BatchClassifierTest, TheSinkRunsOnTheCallersThread) {
  for (const unsigned jobs : {1u, 8u}) {
    std::size_t elsewhere = 0;
    std::size_t delivered = 0;
    BatchClassifier classifier(jobs, [&](const std::string&, std::int16_t) {
      ++delivered;
      if (std::this_thread::get_id() != caller) ++elsewhere;
    });
    for (const std::string& name : Names(5000)) classifier.Add(name);
    classifier.Finish();
    EXPECT_EQ(delivered, 5000u);
    EXPECT_EQ(elsewhere, 0u) << jobs << " jobs";
  }
}

// Workers that ran out of names sleep; every batch after must wake them, or Finish waits
// for ever. Short runs between Finish calls let the workers fall asleep many times.
TEST_F(BatchClassifierTest, WorkersAsleepWakeForEveryBatch) {
  const std::vector<std::string> names = Names(100);
  const int status = testing::RunWithin(60, [&] {
    Results results;
    BatchClassifier classifier(8, [&](const std::string& name, std::int16_t result) {
      results.emplace_back(name, result);
    });
    for (int round = 0; round < 300; ++round) {
      for (const std::string& name : names) classifier.Add(name);
      classifier.Finish();
      if (results != Expected(names)) return 1;
      results.clear();
    }
    return 0;
  });
  EXPECT_EQ(status, 0) << (status == -1 ? "Finish waited for ever" : "wrong results");
}

// A classifier destroyed with names in work stops its workers instead of waiting for them.
TEST_F(BatchClassifierTest, DestroyedWithNamesInWorkItStops) {
  const std::vector<std::string> names = Names(20000);
  const int status = testing::RunWithin(60, [&] {
    BatchClassifier classifier(8, [](const std::string&, std::int16_t) {});
    for (const std::string& name : names) classifier.Add(name);
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// The workers' descriptor tables start as copies of the process's: a worker must not keep a
// pipe of the caller's open after the caller closes its end, and the caller's table is left
// as it was found once the classifier is gone.
TEST_F(BatchClassifierTest, WorkersHoldNoDescriptorOfTheCaller) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  const auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  const auto before = open_descriptors();
  Results results;
  {
    BatchClassifier classifier(8, [&](const std::string& name, std::int16_t result) {
      results.emplace_back(name, result);
    });
    for (const std::string& name : Names(20000)) classifier.Add(name);
    classifier.Finish();
    // The workers are still there: the write end is closed only when no copy is left.
    ::close(pipe_ends[1]);
    pollfd hang_up{pipe_ends[0], POLLIN, 0};
    ASSERT_EQ(::poll(&hang_up, 1, 10000), 1) << "a worker keeps the pipe open";
    EXPECT_TRUE(hang_up.revents & POLLHUP);
  }
  EXPECT_EQ(results.size(), 20000u);
  EXPECT_EQ(open_descriptors(), before - 1);
  EXPECT_NE(::fcntl(pipe_ends[0], F_GETFD), -1);
  ::close(pipe_ends[0]);
}

}  // namespace
}  // namespace qorvinta
