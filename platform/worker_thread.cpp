/*
 * Runs a function on a pthread whose stack size is chosen here, which std::thread has no way to
 * ask for. The constructor passes a heap-held body to RunBody, and the destructor joins, so
 * whatever the body refers to must outlive that join.
 */
#include "platform/worker_thread.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <system_error>

namespace qorvinta {

namespace {

void* RunBody(void* argument) {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
  (*body)();
  return nullptr;
}

std::size_t StackSizeFor() {
  const long least = ::sysconf(_SC_THREAD_STACK_MIN);
  // pthread_attr_setstacksize refuses a size below the system's minimum, so the larger of the two
  // is taken.
  return std::max(WorkerThread::StackSize, least > 0 ? static_cast<std::size_t>(least) : 0);
}

}  // namespace

WorkerThread::WorkerThread(std::function<void()> body) {
  pthread_attr_t attributes;
  int error = ::pthread_attr_init(&attributes);
  if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_attr_init");
  error = ::pthread_attr_setstacksize(&attributes, StackSizeFor());
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  // Until the thread exists, owned keeps the body, so a failed start frees it.
  if (error == 0) error = ::pthread_create(&thread_, &attributes, RunBody, owned.get());
  ::pthread_attr_destroy(&attributes);
  if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_create");
  owned.release();  // the thread owns it now
  joinable_ = true;
}

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : thread_(other.thread_), joinable_(other.joinable_) {
  // A thread may be joined only once, so the moved-from object gives up its claim.
  other.joinable_ = false;
}

WorkerThread::~WorkerThread() {
  if (joinable_) ::pthread_join(thread_, nullptr);
}

}  // namespace qorvinta
