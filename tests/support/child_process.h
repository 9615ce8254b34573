#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace qorvinta::testing {

struct ProcessResult {
  int status = -1;  // the exit status; -1 when the process did not exit by itself
  std::string out;
  std::string err;
  std::string failure;  // why the status is -1: the signal that ended it, or why it never ran
};

// Where the child's standard output goes.
enum class Stdout { File, DevFull, Closed, SameAsStderr };

// How a child process starts. Its output goes through files, so that no pipe can fill up.
struct ChildSetup {
  Stdout out = Stdout::File;  // with SameAsStderr both streams land in err, in the order written
  // As an ordinary user, for whom permissions hold: nobody, when the tests run as root. A
  // program is run from a copy that nobody can reach, wherever the build tree lies.
  bool as_nobody = false;
  std::string stdin_path = "/dev/null";
  bool close_stdin = false;      // start with standard input closed
  rlim_t max_open_files = 0;     // a lower limit on open descriptors; 0 leaves it
  rlim_t max_file_size = 0;      // a limit on the size of a file written (SIGXFSZ ignored)
  rlim_t max_memory = 0;         // a limit on the address space, in bytes; 0 leaves it
  unsigned time_limit = 0;       // seconds until the child is killed (an alarm); 0: none
  std::string working_folder{};  // empty: this process's own
  // Variables set in the child, or unset where there is no value.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment{};
  bool own_process_group = false;  // Kill then reaches whatever the child starts too
  // Descriptors of this process (above 2) that the program keeps, at the same numbers: the
  // write end of a pipe through which a server says where it listens, for instance.
  std::vector<int> kept_descriptors{};
};

// A child process: a function run after fork(), or a program. Output and errors are kept in
// files of the child's own temporary folder. A child still running when the object goes is
// killed, so a failed assertion leaves no process behind.
class ChildProcess {
 public:
  // Runs body in a forked copy of this process; its return value is the exit status.
  explicit ChildProcess(const std::function<int()>& body, const ChildSetup& setup = {}) {
    Start(&body, nullptr, setup);
  }
  // Runs a program: args[0] is its path, or a name looked up in PATH.
  explicit ChildProcess(const std::vector<std::string>& args, const ChildSetup& setup = {}) {
    Start(nullptr, &args, setup);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (pid_ > 0 && !result_) {
      Kill(SIGKILL);
      Wait();
    }
  }

  pid_t pid() const { return pid_; }

  // Sends a signal to the child (to its whole group when it has one of its own).
  void Kill(int signal) {
    if (pid_ > 0 && !result_) ::kill(own_group_ ? -pid_ : pid_, signal);
  }

  // True until the child has ended; never waits.
  bool Running() {
    if (result_) return false;
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == 0) return true;
    Collect(got == pid_ ? status : -1);
    return false;
  }

  // Waits for the end of the child.
  const ProcessResult& Wait() {
    if (!result_) {
      int status = 0;
      pid_t got = 0;
      do {
        got = ::waitpid(pid_, &status, 0);
      } while (got < 0 && errno == EINTR);
      Collect(got == pid_ ? status : -1);
    }
    return *result_;
  }

  // Waits at most `limit` for the end; a child still running then is killed.
  const ProcessResult& WaitFor(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (Running()) {
      if (std::chrono::steady_clock::now() >= until) {
        Kill(SIGKILL);
        Wait();
        result_->status = -1;
        result_->failure = "still running after " + std::to_string(limit.count()) + " ms";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return *result_;
  }

  // What the child wrote so far.
  std::string Out() const { return ReadText(io_->Name("out")); }
  std::string Err() const { return ReadText(io_->Name("err")); }

 private:
  // An open descriptor above the standard three, closed on exec (dup2 onto 0, 1 or 2 keeps
  // it for the child).
  static int Above2(int fd) {
    if (fd < 0) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
  }

  // A copy of the program in a folder that nobody can reach.
  std::string ReachableCopy(const std::string& program) {
    program_dir_ = std::make_unique<TempDir>();
    std::filesystem::permissions(program_dir_->path(), std::filesystem::perms(0755));
    const std::string copy = program_dir_->Name(std::filesystem::path(program).filename().string());
    std::filesystem::copy_file(program, copy);
    return copy;
  }

  void Start(const std::function<int()>* body, const std::vector<std::string>* args,
             const ChildSetup& setup) {
    io_ = std::make_unique<TempDir>();
    own_group_ = setup.own_process_group;
    time_limit_ = setup.time_limit;
    const bool drop_privileges = setup.as_nobody && ::geteuid() == 0;

    std::string program;
    std::vector<char*> argv;
    if (args != nullptr) {
      if (args->empty()) throw std::invalid_argument("no program to run");
      program = (*args)[0];
      if (drop_privileges && program.find('/') != std::string::npos) {
        program = ReachableCopy(program);
      }
      for (const std::string& a : *args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
    }

    const int out_file =
        Above2(::open(io_->Name("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    const int err_file =
        Above2(::open(io_->Name("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    const int in = setup.close_stdin ? -1 : Above2(::open(setup.stdin_path.c_str(), O_RDONLY));
    const int full = setup.out == Stdout::DevFull ? Above2(::open("/dev/full", O_WRONLY)) : -1;
    int report[2] = {-1, -1};  // the child says here why it could not start
    const bool opened = out_file >= 0 && err_file >= 0 && (setup.close_stdin || in >= 0) &&
                        (setup.out != Stdout::DevFull || full >= 0) &&
                        ::pipe2(report, O_CLOEXEC) == 0;
    if (!opened) {
      for (const int fd : {out_file, err_file, in, full, report[0], report[1]}) {
        if (fd >= 0) ::close(fd);
      }
      throw std::runtime_error("cannot set up a child process");
    }

    std::fflush(nullptr);  // nothing buffered may be written twice
    pid_ = ::fork();
    if (pid_ == 0) {
      const auto fail = [&](const std::string& what) {
        const std::string message = what + ": " + ::strerror(errno);
        [[maybe_unused]] const ssize_t told = ::write(report[1], message.data(), message.size());
        ::_exit(127);
      };
      if (setup.own_process_group) ::setpgid(0, 0);
      if (!setup.working_folder.empty() && ::chdir(setup.working_folder.c_str()) != 0) {
        fail("cannot enter " + setup.working_folder);
      }
      for (const auto& [name, value] : setup.environment) {
        if (value) {
          ::setenv(name.c_str(), value->c_str(), 1);
        } else {
          ::unsetenv(name.c_str());
        }
      }
      if (setup.max_open_files != 0) {
        const rlimit limit{setup.max_open_files, setup.max_open_files};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) fail("cannot limit the open files");
      }
      if (setup.max_memory != 0) {
        const rlimit limit{setup.max_memory, setup.max_memory};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) fail("cannot limit the address space");
      }
      if (setup.max_file_size != 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The soft limit only: a body may lift it again to report what it saw.
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) fail("cannot read the file size limit");
        limit.rlim_cur = setup.max_file_size;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) fail("cannot limit the file size");
      }
      if (setup.close_stdin) {
        ::close(0);
      } else {
        ::dup2(in, 0);
      }
      ::dup2(err_file, 2);
      if (setup.out == Stdout::File) ::dup2(out_file, 1);
      if (setup.out == Stdout::DevFull) ::dup2(full, 1);
      if (setup.out == Stdout::SameAsStderr) ::dup2(err_file, 1);
      if (setup.out == Stdout::Closed) ::close(1);
      for (const int fd : setup.kept_descriptors) {
        const int flags = fd > 2 ? ::fcntl(fd, F_GETFD) : -1;
        if (flags < 0 || ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) != 0) {
          fail("cannot keep descriptor " + std::to_string(fd));
        }
      }
      if (drop_privileges &&
          (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)) {
        fail("cannot become nobody");
      }
      if (setup.time_limit != 0) ::alarm(setup.time_limit);  // kept across exec
      if (body != nullptr) {
        ::close(report[1]);
        int status = 0;
        try {
          status = (*body)();
        } catch (const std::exception& error) {
          std::fprintf(stderr, "the child's body threw: %s\n", error.what());
          std::abort();
        }
        std::fflush(nullptr);
        ::_exit(status);
      }
      if (program.find('/') != std::string::npos) {
        ::execv(program.c_str(), argv.data());
      } else {
        ::execvp(program.c_str(), argv.data());
      }
      fail("cannot start " + program);
    }
    ::close(report[1]);
    for (const int fd : {out_file, err_file, in, full}) {
      if (fd >= 0) ::close(fd);
    }
    if (pid_ < 0) {
      ::close(report[0]);
      throw std::runtime_error("fork failed");
    }
    // Returns once the child runs its body or the program, or has given up.
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(report[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
      if (got > 0) start_failure_.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(report[0]);
  }

  void Collect(int status) {
    ProcessResult result;
    if (status == -1) {
      result.failure = "the child was not there to wait for";
    } else if (!start_failure_.empty()) {
      result.failure = start_failure_;
    } else if (WIFEXITED(status)) {
      result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      const int signal = WTERMSIG(status);
      result.failure = signal == SIGALRM && time_limit_ != 0
                           ? "not done within " + std::to_string(time_limit_) + " s"
                           : std::string("ended by signal ") + ::strsignal(signal);
    }
    result.out = Out();
    result.err = Err();
    result_ = std::move(result);
  }

  pid_t pid_ = -1;
  bool own_group_ = false;
  unsigned time_limit_ = 0;
  std::unique_ptr<TempDir> io_;
  std::unique_ptr<TempDir> program_dir_;
  std::string start_failure_;
  std::optional<ProcessResult> result_;
};

// True when PATH leads to a program of that name that can be run.
inline bool OnPath(const std::string& program) {
  if (program.empty() || program.find('/') != std::string::npos) return false;
  const char* path = ::getenv("PATH");
  if (path == nullptr) return false;
  const std::string folders = path;
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // An empty entry stands for the current folder.
    const std::string folder = end == start ? "." : folders.substr(start, end - start);
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// Runs body in a child process and waits for it.
inline ProcessResult RunChild(const std::function<int()>& body, const ChildSetup& setup = {}) {
  return ChildProcess(body, setup).Wait();
}

// Runs a program with the given arguments (argv[0] included) and waits for it.
inline ProcessResult RunProcess(const std::vector<std::string>& args,
                                const ChildSetup& setup = {}) {
  return ChildProcess(args, setup).Wait();
}

// Runs body as an ordinary user (see ChildSetup::as_nobody) and returns its exit status, or -1
// when it could not become that user or did not end by itself.
inline int RunUnprivileged(const std::function<int()>& body) {
  return RunChild(body, {.as_nobody = true}).status;
}

// Runs body in a child process that is killed after `seconds`, so that a test of something
// that must not hang (a FIFO opened for a read, a lock that is never released) fails instead
// of stopping the whole suite. Returns the body's result, or -1 when the child was killed.
inline int RunWithin(unsigned seconds, const std::function<int()>& body) {
  return RunChild(body, {.time_limit = seconds}).status;
}

}  // namespace qorvinta::testing
