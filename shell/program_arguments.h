#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace qorvinta {

// What the command line asks of the desktop program.
struct ProgramArguments {
  enum class Request { Run, Help, Version, UsageError };
  Request request = Request::Run;
  std::optional<std::string> file_name;  // the one file for the file-name box
  std::string error;                     // what is wrong, for UsageError
};

// Reads the arguments after the program's name. Options begin with '-' ("-" alone is a
// name); "--" ends them. --help or --version anywhere among the options is answered
// whatever else is there; otherwise an unknown option or a second name is a usage error.
ProgramArguments ParseProgramArguments(const std::vector<std::string>& args);

// The arguments with Qt's documented options taken out, with "-" or "--", with "=value" or
// the value that follows, before "--" only: what the program would read once Qt has taken
// its own, told before Qt starts. Qt may take fewer of them, never more, so a usage error
// in what is left is one in any case.
std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& args);

// Prints the help or the version to out, or the error and the usage line to err, and
// returns the exit status (0; 1 when the answer could not be written, with a message on err;
// 2 for a usage error). Nothing for Run.
std::optional<int> AnswerProgramArguments(const ProgramArguments& arguments, std::FILE* out,
                                          std::FILE* err);

// Closes standard output once an answer is given: a failure there that no earlier write
// reported turns a status of 0 into 1, with a message on standard error.
int CloseProgramOutput(int status);

// The command line as Qt is given it: only what comes before "--", so that Qt takes its own
// options (-platform, -style, ...) out of that part and never sees a name after "--".
class QtCommandLine {
 public:
  QtCommandLine(int argc, char** argv);
  QtCommandLine(const QtCommandLine&) = delete;
  QtCommandLine& operator=(const QtCommandLine&) = delete;

  // For QApplication, which keeps both and removes its options from them.
  int& argc() { return qt_argc_; }
  char** argv() { return qt_argv_.data(); }

  // Every argument after the program's name that Qt did not take.
  std::vector<std::string> Remaining() const;

 private:
  std::vector<char*> qt_argv_;
  int qt_argc_;
  std::vector<std::string> after_options_;  // "--" and what follows it
};

// The arguments after the program's name.
std::vector<std::string> ArgumentsOf(int argc, char** argv);

}  // namespace qorvinta
