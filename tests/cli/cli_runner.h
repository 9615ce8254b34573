#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/identify_cli.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace qorvinta::testing {

// Sets the locale variables the program looks at for the life of the object.
class Locale {
 public:
  explicit Locale(const char* lang, const char* lc_all = nullptr,
                  const char* lc_messages = nullptr) {
    Set("LANG", lang);
    Set("LC_ALL", lc_all);
    Set("LC_MESSAGES", lc_messages);
  }
  ~Locale() {
    ::unsetenv("LANG");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
  }

 private:
  static void Set(const char* name, const char* value) {
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
};

// Runs the command in this process, its output captured in memory.
inline ProcessResult RunCli(std::vector<std::string> args) {
  args.insert(args.begin(), "qorvinta-identify");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  char* out_data = nullptr;
  char* err_data = nullptr;
  std::size_t out_size = 0;
  std::size_t err_size = 0;
  std::FILE* out = ::open_memstream(&out_data, &out_size);
  std::FILE* err = ::open_memstream(&err_data, &err_size);
  ProcessResult result;
  result.status = RunIdentifyCli(static_cast<int>(args.size()), argv.data(), out, err);
  std::fclose(out);
  std::fclose(err);
  result.out.assign(out_data, out_size);
  result.err.assign(err_data, err_size);
  std::free(out_data);
  std::free(err_data);
  return result;
}

// Where the program's standard output goes.
enum class Stdout { File, DevFull, Closed, SameAsStderr };

struct ProcessSetup {
  Stdout out = Stdout::File;
  bool as_nobody = false;  // run as an ordinary user, for whom permissions hold
  std::string stdin_path = "/dev/null";
  bool close_stdin = false;   // start with standard input closed
  rlim_t max_open_files = 0;  // a lower limit on open descriptors; 0 leaves it
  rlim_t max_memory = 0;      // a limit on the address space, in bytes; 0 leaves it
};

// Runs the built program. With SameAsStderr both streams land in err, in the order written.
inline ProcessResult RunProgram(std::vector<std::string> args, const ProcessSetup& setup = {}) {
  args.insert(args.begin(), QORVINTA_IDENTIFY_PATH);
  TempDir io;
  const std::string out_path = io.Name("out");
  const std::string err_path = io.Name("err");
  for (const std::string& path : {out_path, err_path}) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::close(fd);
    if (setup.as_nobody) GiveToUnprivileged(path.c_str());
  }
  if (setup.as_nobody) GiveToUnprivileged(io.path().c_str());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (setup.as_nobody && ::geteuid() == 0 &&
        (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)) {
      ::_exit(126);
    }
    if (setup.max_open_files != 0) {
      const rlimit limit{setup.max_open_files, setup.max_open_files};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
    }
    if (setup.max_memory != 0) {
      const rlimit limit{setup.max_memory, setup.max_memory};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    const int in = ::open(setup.stdin_path.c_str(), O_RDONLY);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_APPEND);
    int out = -1;
    if (setup.out == Stdout::File) out = ::open(out_path.c_str(), O_WRONLY | O_APPEND);
    if (setup.out == Stdout::DevFull) out = ::open("/dev/full", O_WRONLY);
    if (setup.out == Stdout::SameAsStderr) out = err;
    if (in < 0 || err < 0 || (setup.out != Stdout::Closed && out < 0)) ::_exit(127);
    if (setup.close_stdin) {
      ::close(0);
    } else {
      ::dup2(in, 0);
    }
    ::dup2(err, 2);
    if (setup.out == Stdout::Closed) {
      ::close(1);
    } else {
      ::dup2(out, 1);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return WaitForProcess(child, out_path, err_path);
}

}  // namespace qorvinta::testing
