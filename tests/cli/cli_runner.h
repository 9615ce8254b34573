#pragma once

#include <stdlib.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/identify_cli.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"

namespace qorvinta::testing {

// Sets the locale variables the program looks at for the life of the object (unset where
// there is no value), then puts back what was there.
class Locale {
 public:
  explicit Locale(const char* lang, const char* lc_all = nullptr, const char* lc_messages = nullptr)
      : lang_("LANG", lang), lc_all_("LC_ALL", lc_all), lc_messages_("LC_MESSAGES", lc_messages) {}

 private:
  ScopedEnv lang_;
  ScopedEnv lc_all_;
  ScopedEnv lc_messages_;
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

// Runs the command as RunCli does, in a child process as an ordinary user (nobody when the
// tests run as root), for whom file permissions hold.
inline ProcessResult RunCliUnprivileged(const std::vector<std::string>& args) {
  return RunChild(
      [&] {
        const ProcessResult r = RunCli(args);
        std::fwrite(r.out.data(), 1, r.out.size(), stdout);
        std::fwrite(r.err.data(), 1, r.err.size(), stderr);
        return r.status;
      },
      {.as_nobody = true});
}

// Runs the built program in a child process.
inline ProcessResult RunProgram(std::vector<std::string> args, const ChildSetup& setup = {}) {
  args.insert(args.begin(), QORVINTA_IDENTIFY_PATH);
  return RunProcess(args, setup);
}

}  // namespace qorvinta::testing
