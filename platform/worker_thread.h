#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace qorvinta {

// A thread for the workers that classify files: they need little stack (the scan's buffer
// lives on the heap), and a small one costs far less to make and to free than the default of
// 8 MiB, whose pages the system must unmap from every core that ran the process when the
// thread ends.
class WorkerThread {
 public:
  static constexpr std::size_t StackSize = 256 * 1024;

  // Starts body on a new thread; throws std::system_error when no thread can be started.
  explicit WorkerThread(std::function<void()> body);
  WorkerThread(WorkerThread&& other) noexcept;
  WorkerThread& operator=(WorkerThread&&) = delete;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  // Waits for the body to return.
  ~WorkerThread();

 private:
  pthread_t thread_{};
  bool joinable_ = false;
};

}  // namespace qorvinta
