#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace qorvinta {
namespace {

TEST(WorkerThread, RunsItsBodyOnASmallStackAndJoinsWhenDestroyed) {
  std::size_t stack = 0;
  std::thread::id id;
  {
    WorkerThread thread([&] {
      stack = WorkerThread::StackSizeOfThisThread();
      id = std::this_thread::get_id();
    });
  }
  EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_GE(stack, WorkerThread::StackSize);
  // Well below the 8 MiB of a default thread.
  EXPECT_LT(stack, 2 * WorkerThread::StackSize);
}

TEST(WorkerThread, AMovedThreadIsJoinedOnce) {
  std::atomic<int> runs{0};
  {
    std::vector<WorkerThread> threads;
    for (int i = 0; i < 20; ++i) threads.emplace_back([&] { ++runs; });  // moves on growth
  }
  EXPECT_EQ(runs.load(), 20);
}

}  // namespace
}  // namespace qorvinta
