#include "platform/worker_count.h"

#include <gtest/gtest.h>

#include <thread>

namespace qorvinta {
namespace {

TEST(EffectiveJobs, ZeroMeansOnePerCoreAndACountStands) {
  const unsigned cores = std::thread::hardware_concurrency();
  EXPECT_EQ(EffectiveJobs(0), cores == 0 ? 1u : cores);
  for (const unsigned jobs : {1u, 3u, 1024u}) EXPECT_EQ(EffectiveJobs(jobs), jobs);
}

}  // namespace
}  // namespace qorvinta
