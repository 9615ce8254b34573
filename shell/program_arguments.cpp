/*
 * Works out what a command line asks for and prints the answer. Qt's options are kept apart in two
 * ways: WithoutQtOptions filters a list before Qt runs, while QtCommandLine lends Qt the part
 * before "--" and Remaining gathers what Qt left of it. ParseProgramArguments reads such a list
 * into a request, which AnswerProgramArguments turns into output and an exit status, or into
 * nothing for Run. CloseProgramOutput then has the last word on that status, since buffered output
 * can still fail at closing.
 */
#include "shell/program_arguments.h"

#include <algorithm>
#include <string_view>

#include "platform/standard_output.h"
#include "settings/startup_settings.h"

namespace qorvinta {

namespace {

constexpr std::string_view UsageLine = "使い方: qorvinta [--help] [--version] [--] [ファイル名]\n";

void Write(std::FILE* f, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), f);
}

void ReportWriteFailure(std::FILE* err) {
  Write(err, "qorvinta: 出力に書き込めません\n");
}

// An answer that never arrived (a full disk, a closed descriptor) is a failure, not a success.
int Delivered(std::FILE* out, std::FILE* err) {
  if (!OutputDelivered(out)) {
    ReportWriteFailure(err);
    return 1;
  }
  return 0;
}

// Qt's documented options that stand alone. Every other one of Qt's is taken to take a
// value: taking one too many only hides an error that Qt's own reading still finds.
constexpr std::string_view QtFlags[] = {"reverse", "widgetcount", "cmap",
                                        "nograb",  "dograb",      "sync"};
constexpr std::string_view QtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display", "geometry", "title",
    "name", "visual", "ncols", "fn", "font", "bg", "background", "fg", "foreground", "btn",
    "button", "im", "inputstyle",
    // Not in Qt's lists, but the X11 platform takes it, as the older Qt options.
    "icon"};

bool Among(std::string_view name, const auto& names) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

// {"-style", "fusion", "a.txt"} leaves {"a.txt"}, and so does {"--style=fusion", "a.txt"}.
std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& args) {
  std::vector<std::string> result;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // "--" itself is kept, so that ParseProgramArguments still sees where the options end.
      result.insert(result.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    std::string_view name = arg;
    if (name.size() < 2 || name[0] != '-') {
      result.push_back(arg);
      continue;
    }
    name.remove_prefix(name[1] == '-' ? 2 : 1);
    const std::size_t equals = name.find('=');
    if (Among(name.substr(0, equals), QtOptionsWithValue)) {
      // Without '=' the next argument is the value and is skipped too; if the option came last,
      // the loop simply ends.
      if (equals == std::string_view::npos) ++i;
    } else if (!Among(name, QtFlags)) {
      result.push_back(arg);
    }
  }
  return result;
}

ProgramArguments ParseProgramArguments(const std::vector<std::string>& args) {
  ProgramArguments result;
  // Kept apart from result.error, so that help or version wins over an error found before or after
  // it. The first of the two counts, as does the first error.
  std::optional<ProgramArguments::Request> answer;
  bool options = true;
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--help" || arg == "--version") {
        if (!answer) {
          answer = arg == "--help" ? ProgramArguments::Request::Help
                                   : ProgramArguments::Request::Version;
        }
      } else if (result.error.empty()) {
        result.error = "不明なオプションです: " + arg;
      }
    } else if (!result.file_name) {
      result.file_name = arg;
    } else if (result.error.empty()) {
      result.error = "ファイル名は 1 つだけ指定できます: " + arg;
    }
  }
  if (answer) {
    result.request = *answer;
  } else if (!result.error.empty()) {
    result.request = ProgramArguments::Request::UsageError;
  }
  return result;
}

std::optional<int> AnswerProgramArguments(const ProgramArguments& arguments, std::FILE* out,
                                          std::FILE* err) {
  switch (arguments.request) {
    case ProgramArguments::Request::Run:
      return std::nullopt;
    case ProgramArguments::Request::Help:
      Write(out, UsageLine);
      Write(out,
            "ファイルの種類を、名前ではなく中身のバイトから判別します。\n"
            "ファイル名を与えると、それをファイル名の欄に入れて起動します"
            "（判別はボタンを押したときに行います）。\n"
            "\n"
            "  --help     この説明を表示します\n"
            "  --version  バージョンを表示します\n"
            "  --         これ以降の引数はファイル名として扱います\n"
            "\n"
            "Qt の標準オプション（-platform、-style など）も使えます。\n"
            "設定: QORVINTA.INI（インストールしたものは ~/.config/qorvinta/）\n");
      return Delivered(out, err);
    case ProgramArguments::Request::Version:
      Write(out, "qorvinta ");
      Write(out, VersionStamp);
      Write(out, "\n");
      return Delivered(out, err);
    case ProgramArguments::Request::UsageError:
      Write(err, "qorvinta: ");
      Write(err, arguments.error);
      Write(err, "\n");
      Write(err, UsageLine);
      return 2;
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return std::nullopt;
}

// The closing check stands first in the condition, so it runs whatever the status is; a status
// other than 0 is returned unchanged.
int CloseProgramOutput(int status) {
  // Only an answer that was written can fail to arrive; a usage error writes nothing there.
  if (!StandardOutputClosedCleanly() && status == 0) {
    ReportWriteFailure(stderr);
    return 1;
  }
  return status;
}

// {"q", "-style", "x", "--", "f"} gives Qt the first three and keeps {"--", "f"}. The pointers are
// argv's own, so its strings must outlive this object.
QtCommandLine::QtCommandLine(int argc, char** argv) {
  int end = 0;
  while (end < argc && std::string_view(argv[end]) != "--") ++end;
  if (end == 0 && argc > 0) end = 1;  // the program's name is Qt's in any case
  qt_argv_.assign(argv, argv + end);
  qt_argc_ = end;
  // Ends the array as argv does by convention; qt_argc_ does not count it.
  qt_argv_.push_back(nullptr);
  after_options_.assign(argv + end, argv + argc);
}

std::vector<std::string> QtCommandLine::Remaining() const {
  std::vector<std::string> args;
  // Qt lowers qt_argc_ through the reference from argc(), so this gives the reduced list only once
  // QApplication has been built.
  for (int i = 1; i < qt_argc_ && qt_argv_[i] != nullptr; ++i) args.emplace_back(qt_argv_[i]);
  args.insert(args.end(), after_options_.begin(), after_options_.end());
  return args;
}

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
  // The test also covers an argc of 0, where argv + 1 would lie past the end of the range.
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace qorvinta
