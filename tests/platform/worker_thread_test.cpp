#include "platform/worker_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace qorvinta {
namespace {

// The size of the stack the calling thread runs on.
std::size_t StackSizeOfThisThread() {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return 0;
  std::size_t size = 0;
  ::pthread_attr_getstacksize(&attributes, &size);
  ::pthread_attr_destroy(&attributes);
  return size;
}

TEST(WorkerThread, RunsItsBodyOnASmallStackAndJoinsWhenDestroyed) {
  std::size_t stack = 0;
  std::thread::id id;
  {
    WorkerThread thread([&] {
      stack = StackSizeOfThisThread();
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
