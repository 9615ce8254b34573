#include "platform/worker_count.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

namespace qorvinta {
namespace {

TEST(EffectiveJobs, ZeroMeansOnePerCoreAndACountStands) {
  const unsigned cores = std::thread::hardware_concurrency();
  EXPECT_EQ(EffectiveJobs(0), cores == 0 ? 1u : cores);
  for (const unsigned jobs : {1u, 3u, 1024u}) EXPECT_EQ(EffectiveJobs(jobs), jobs);
}

// What a caller of the library may pass is capped as -j is.
TEST(EffectiveJobs, AboveTheMostThatRunsIsTheMost) {
  EXPECT_EQ(MaxJobs, 1024u);
  for (const unsigned jobs : {1025u, 6831u, (1u << 31) - 1, UINT_MAX}) {
    EXPECT_EQ(EffectiveJobs(jobs), MaxJobs) << jobs;
  }
}

}  // namespace
}  // namespace qorvinta
