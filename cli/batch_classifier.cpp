#include "cli/batch_classifier.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <system_error>

namespace qorvinta {

namespace {

// Names a thread takes at a time: large enough that taking them costs nothing, small enough
// that the last thread does not run long alone.
constexpr std::size_t ClaimSize = 32;

constexpr int ReopenFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// pidfd_open's flag for a thread other than the process's first (PIDFD_THREAD, from Linux
// 6.9; older systems refuse it, and the folders are reopened through /proc).
constexpr int PidfdOfAThread = O_EXCL;

// The entry of an open folder: looked up from the folder's descriptor alone.
FileResult ClassifyInFolder(PosixFileReader& files, int folder_fd, const std::string& name,
                            std::string& entry, Examination what) {
  entry.assign(name, LastComponentStart(name));
  files.SetFolder(folder_fd);
  FileResult result = ExamineName(files, entry, what);
  files.SetFolder(AT_FDCWD);
  return result;
}

// The name under /proc of descriptor fd in the descriptor table of thread owner. Opening it
// opens the very folder that descriptor holds, not whatever its path leads to now.
std::string ProcNameOf(pid_t owner, int fd) {
  return "/proc/self/task/" + std::to_string(owner) + "/fd/" + std::to_string(fd);
}

// Whether threads can reach the folders of thread owner's descriptor table through /proc: a
// folder opened in that table and reopened by its name there must be the same. Called on
// that thread.
bool ReachesFoldersThroughProc(pid_t owner) {
  const int probe = ::open("/", ReopenFlags);
  if (probe < 0) return false;
  const int reopened = ::open(ProcNameOf(owner, probe).c_str(), ReopenFlags);
  struct stat a {};
  struct stat b {};
  const bool same = reopened >= 0 && ::fstat(probe, &a) == 0 && ::fstat(reopened, &b) == 0 &&
                    a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  if (reopened >= 0) ::close(reopened);
  ::close(probe);
  return same;
}

// Gives the calling thread a descriptor table of its own. Threads that share one contend for
// its lock at every open and close, and for the count of every folder they look names up in.
// The new table starts as a copy: the copies above the standard streams are closed, so that a
// worker holds no file of the caller's thread open (a list file, a pipe) after the caller
// closes it.
void TakeOwnDescriptorTable() {
  // Either call failing leaves a working thread, only a slower or a fuller one.
  if (::unshare(CLONE_FILES) == 0) ::close_range(3, UINT_MAX, 0);
}

// A descriptor of the calling thread for thread owner (its pidfd), through which descriptors
// of the owner's table can be copied; -1 where the system has none.
int PidfdOf(pid_t owner) {
  // Only the process's first thread has a pidfd without asking for that of a thread.
  const unsigned flags = owner == ::getpid() ? 0u : static_cast<unsigned>(PidfdOfAThread);
  return static_cast<int>(::syscall(SYS_pidfd_open, owner, flags));
}

}  // namespace

// A thread in the owner's descriptor table uses the folders' descriptors as they are; one with
// a table of its own copies each folder's descriptor once (from the owner's table through a
// pidfd, or else by reopening it through /proc) while the name being classified holds it
// open, and keeps that copy itself until another folder comes. Reopening through /proc locks
// the owner thread at each of the three steps of the path and makes a name there for each
// folder: with many small folders every worker waited on that lock.
class BatchClassifier::FolderAccess {
 public:
  FolderAccess(pid_t owner, bool own_table)
      : owner_(owner), own_table_(own_table), pidfd_(own_table ? PidfdOf(owner) : -1) {}
  FolderAccess(const FolderAccess&) = delete;
  FolderAccess& operator=(const FolderAccess&) = delete;
  ~FolderAccess() {
    Forget();
    if (pidfd_ >= 0) ::close(pidfd_);
  }

  // A descriptor of this thread for the folder numbered serial, or -1 when none can be had.
  int DescriptorOf(const OpenFolder& folder, std::uint64_t serial) {
    if (!own_table_) return folder.fd();
    if (serial == serial_) return fd_;
    Forget();
    serial_ = serial;
    fd_ = CopyOf(folder.fd());
    return fd_;
  }

  void Forget() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    serial_ = 0;
  }

 private:
  // The copy is the owner's very open folder: names are looked up there as on its thread.
  int CopyOf(int owner_fd) {
    if (pidfd_ >= 0) {
      const int copy = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd_, owner_fd, 0));
      if (copy >= 0) return copy;
    }
    return ::open(ProcNameOf(owner_, owner_fd).c_str(), ReopenFlags);
  }

  pid_t owner_;
  bool own_table_;
  int pidfd_;
  std::uint64_t serial_ = 0;  // of the folder reopened; folders are numbered from 1
  int fd_ = -1;
};

BatchClassifier::BatchClassifier(unsigned jobs, Sink sink, Examination what, Folders folders)
    : jobs_(jobs == 0 ? 1 : jobs),
      sink_(std::move(sink)),
      what_(what),
      folders_(folders),
      batches_(std::make_unique<Batch[]>(Slots)),
      files_(PosixFileReader::FolderCache::On),
      access_(std::make_unique<FolderAccess>(0, false)) {
  // A batch's folders are gathered as it is handed over, then let go of: room for them now,
  // so that no hand-over stops halfway for want of memory.
  if (folders_ == Folders::Open) released_.reserve(BatchSize);
}

BatchClassifier::~BatchClassifier() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  workers_.clear();  // joins them
}

void BatchClassifier::AddWorkers(std::size_t names) {
  if (jobs_ == 1) return;
  const std::size_t useful = (names + ClaimSize - 1) / ClaimSize;
  // A batch of one claim is classified at once on the caller's thread.
  if (useful < 2 && workers_.empty()) return;
  const std::size_t wanted = std::min<std::size_t>(jobs_, useful);
  if (workers_.empty()) {
    owner_ = ::gettid();  // the workers start in this thread's table
    own_tables_ = folders_ == Folders::None || ReachesFoldersThroughProc(owner_);
  }
  try {
    while (workers_.size() < wanted) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer workers still classify every name; with none, the caller's thread does.
  }
}

void BatchClassifier::StartWorkers() {
  AddWorkers(std::size_t{jobs_} * ClaimSize);
}

void BatchClassifier::Add(std::string_view name) {
  Add(name, nullptr);
}

void BatchClassifier::Add(std::string_view name, const SharedFolder& folder, Handed handed) {
  Batch& batch = SlotOf(submitted_.load(std::memory_order_relaxed));
  const std::uint32_t count = batch.count.load(std::memory_order_relaxed);
  // A slot gets its room when it is first filled: a run of a few names touches one slot's
  // worth of memory, not the whole ring's (1.2 MB, most of the start-up of a run on one
  // file). No worker reads a slot before it is submitted.
  if (count == 0 && batch.names.size() != BatchSize) {
    batch.names.resize(BatchSize);
    batch.folder_of.resize(BatchSize);
    batch.folders.resize(BatchSize);
    batch.serials.resize(BatchSize);
    batch.results.resize(BatchSize);
    batch.left_over.resize(BatchSize);
    batch.only_files.resize(BatchSize);
  }
  batch.names[count].assign(name);
  if (folder && folder != last_folder_) {
    last_folder_ = folder;
    ++serial_;
  }
  batch.serials[count] = serial_;
  batch.only_files[count] = handed == Handed::OnlyForAFile;
  batch.folder_of[count] = folder.get();
  if (folder && (count == 0 || batch.folder_of[count - 1] != folder.get())) {
    batch.folders[count] = folder;
  }
  batch.count.store(count + 1, std::memory_order_relaxed);
  if (count + 1 < BatchSize) return;
  Submit();
  if (workers_.empty()) {
    DeliverOldest();
    return;
  }
  DeliverFinished();
  // The next slot to fill must be free.
  if (submitted_.load(std::memory_order_relaxed) - delivered_ == Slots) DeliverOldest();
}

void BatchClassifier::Finish() {
  if (SlotOf(submitted_.load(std::memory_order_relaxed)).count.load() != 0) Submit();
  while (delivered_ != submitted_.load(std::memory_order_relaxed)) DeliverOldest();
}

void BatchClassifier::Submit() {
  AddWorkers(SlotOf(submitted_.load(std::memory_order_relaxed)).count.load());
  // Publishes the batch's names and count. A worker about to sleep counts itself first and
  // then looks at submitted_; this thread stores first and then looks at the count: one of
  // the two sees the other's write.
  submitted_.fetch_add(1, std::memory_order_seq_cst);
  WakeOne();
}

void BatchClassifier::WakeOne() {
  if (sleeping_.load(std::memory_order_seq_cst) == 0) return;
  { std::lock_guard lock(mutex_); }
  work_.notify_one();
}

bool BatchClassifier::RunClaim(PosixFileReader& files, FolderAccess& access, std::uint64_t below) {
  std::uint64_t position = next_.load(std::memory_order_relaxed);
  std::uint64_t sequence = 0;
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::uint32_t count = 0;
  for (;;) {
    sequence = position / BatchSize;
    if (sequence >= below) return false;
    // A batch keeps its slot until every one of its names is classified: where the claim
    // below succeeds, this was its count.
    count = SlotOf(sequence).count.load(std::memory_order_acquire);
    begin = static_cast<std::uint32_t>(position % BatchSize);
    end = std::min<std::uint32_t>(begin + ClaimSize, count);
    const std::uint64_t next = end == count ? (sequence + 1) * BatchSize : position - begin + end;
    if (begin < end && next_.compare_exchange_weak(position, next, std::memory_order_acquire,
                                                   std::memory_order_relaxed)) {
      break;
    }
    if (begin >= end) {
      // A stale look at a slot refilled since: look again.
      position = next_.load(std::memory_order_relaxed);
    }
  }
  // One sleeper is woken for each batch submitted; each worker that finds names left after
  // its claim wakes the next, so that as many wake as there are names for, and the thread
  // that submits pays for one wake-up only.
  if (&access != access_.get() && next_.load(std::memory_order_relaxed) / BatchSize < below) {
    WakeOne();
  }
  Batch& batch = SlotOf(sequence);
  std::string entry;
  for (std::uint32_t i = begin; i < end; ++i) {
    if (const OpenFolder* folder = batch.folder_of[i]) {
      const int fd = access.DescriptorOf(*folder, batch.serials[i]);
      if (fd < 0) {
        batch.left_over[i] = true;
      } else {
        batch.results[i] = ClassifyInFolder(files, fd, batch.names[i], entry, what_);
      }
      continue;
    }
    files.SetNextName(i + 1 < end ? &batch.names[i + 1] : nullptr);
    batch.results[i] = ExamineName(files, batch.names[i], what_);
  }
  const std::uint32_t done = end - begin;
  if (batch.finished.fetch_add(done, std::memory_order_acq_rel) + done == count) {
    batch.finished.notify_all();  // the slot may hold another batch by now: a harmless wake
  }
  return true;
}

void BatchClassifier::Work() {
  if (own_tables_) TakeOwnDescriptorTable();
  FolderAccess access(owner_, own_tables_ && folders_ == Folders::Open);
  // Destroyed before the thread ends: the files it keeps open are closed by then.
  PosixFileReader files(PosixFileReader::FolderCache::On);
  while (!stopping_.load(std::memory_order_relaxed)) {
    const std::uint64_t below = submitted_.load(std::memory_order_acquire);
    if (RunClaim(files, access, below)) continue;
    std::unique_lock lock(mutex_);
    sleeping_.fetch_add(1, std::memory_order_seq_cst);
    work_.wait(lock, [&] {
      return stopping_.load(std::memory_order_relaxed) ||
             next_.load(std::memory_order_seq_cst) / BatchSize <
                 submitted_.load(std::memory_order_seq_cst);
    });
    sleeping_.fetch_sub(1, std::memory_order_relaxed);
  }
}

void BatchClassifier::DeliverOldest() {
  Batch& batch = SlotOf(delivered_);
  if (workers_.empty()) {
    while (RunClaim(files_, *access_, delivered_ + 1)) {
    }
  }
  const std::uint32_t count = batch.count.load(std::memory_order_relaxed);
  for (std::uint32_t done = batch.finished.load(std::memory_order_acquire); done != count;
       done = batch.finished.load(std::memory_order_acquire)) {
    batch.finished.wait(done, std::memory_order_acquire);
  }
  HandOver(batch);
  DeliverFinished();
}

void BatchClassifier::DeliverFinished() {
  while (delivered_ != submitted_.load(std::memory_order_relaxed)) {
    Batch& batch = SlotOf(delivered_);
    if (batch.finished.load(std::memory_order_acquire) !=
        batch.count.load(std::memory_order_relaxed)) {
      return;
    }
    HandOver(batch);
  }
}

void BatchClassifier::HandOver(Batch& batch) {
  const std::uint32_t count = batch.count.load(std::memory_order_relaxed);
  std::string entry;
  for (std::uint32_t i = 0; i < count; ++i) {
    const OpenFolder* folder = batch.folder_of[i];
    if (batch.left_over[i]) {
      // A worker that could not reach the folder: the folder is open in this thread's table.
      batch.left_over[i] = false;
      batch.results[i] = ClassifyInFolder(files_, folder->fd(), batch.names[i], entry, what_);
    }
    if (!batch.only_files[i] || batch.results[i].kind != NotAFile) {
      sink_(batch.names[i], folder, batch.results[i]);
    }
    // Let go of once every name of the batch is handed over: the names after this one in
    // the same folder need it open too.
    if (batch.folders[i]) released_.push_back(std::move(batch.folders[i]));
  }
  if (releaser_ != nullptr) {
    releaser_->Release(released_);
  } else {
    released_.clear();
  }
  batch.finished.store(0, std::memory_order_relaxed);
  batch.count.store(0, std::memory_order_relaxed);
  ++delivered_;
}

}  // namespace qorvinta
