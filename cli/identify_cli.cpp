#include "cli/identify_cli.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_classifier.h"
#include "cli/cli_options.h"
#include "commands/identify_file.h"

namespace qorvinta {

namespace {

constexpr std::string_view ProgramName = "qorvinta-identify";
constexpr std::string_view UsageLine =
    "使い方: qorvinta-identify [--kind] [--brief] [-f 一覧 [-0]] [-j N] [ファイル...]\n";

void Write(std::FILE* f, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), f);
}

void PrintHelp(std::FILE* out) {
  Write(out, UsageLine);
  Write(
      out,
      "ファイルの種類を、名前ではなく中身のバイトから判別します。\n"
      "\n"
      "  --kind              文の代わりに種類コードを「コード<TAB>ファイル名」で出力します\n"
      "  --brief             ファイル名を出力しません\n"
      "  -f, --files-from 一覧  一覧のファイルから名前を 1 行に 1 つずつ読みます（- は標準入力）\n"
      "  -0, --null          一覧の名前を改行ではなく NUL 文字で区切ります\n"
      "  -j, --jobs N        N 個のスレッドで判別します（既定: CPU "
      "コア数）。出力の順序は変わりません\n"
      "  --help              この説明を表示します\n"
      "  --                  これ以降の引数はすべてファイル名として扱います\n"
      "\n"
      "出力は 1 ファイル 1 行、既定では「ファイル名: 判別結果の文」です。\n"
      "一覧の名前を先に、引数の名前をその後に、与えられた順に出力します。\n"
      "種類コード:\n"
      "    -1  読み込めないファイル\n");
  for (const KindInfo& info : KindTable) {
    char line[32];
    const int len = std::snprintf(line, sizeof line, "  %4d  ", info.kind);
    Write(out, std::string_view(line, static_cast<std::size_t>(len)));
    Write(out, info.phrase);
    Write(out, "\n");
  }
  Write(out,
        "\n"
        "終了コード: 0 すべて判別できた / 1 存在しない・読み込めないファイルがあった / "
        "2 使い方の誤り\n");
}

void ReportUsage(std::FILE* err, std::string_view message) {
  Write(err, ProgramName);
  Write(err, ": ");
  Write(err, message);
  Write(err, "\n");
  Write(err, UsageLine);
}

// Collects the output lines of a batch and writes them in large pieces.
class Printer {
 public:
  Printer(std::FILE* out, std::FILE* err, const CliOptions& options)
      : out_(out), err_(err), options_(options) {
    buffer_.reserve(1 << 16);
  }

  void Print(std::string_view name, std::int16_t result) {
    if (result == NotAFile) {
      // Keep stdout and stderr in the order of the names.
      Flush();
      std::fflush(out_);
      Write(err_, ProgramName);
      Write(err_, ": ");
      Write(err_, name);
      Write(err_, ": ファイルが存在しません\n");
      failed_ = true;
      return;
    }
    if (result == KindUnreadable) failed_ = true;
    if (options_.kind) {
      char digits[8];
      const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, result);
      buffer_.append(digits, end);
      if (!options_.brief) buffer_.append("\t").append(name);
    } else {
      if (!options_.brief) buffer_.append(name).append(": ");
      buffer_.append(IdentifySentence(result));
    }
    buffer_.push_back('\n');
    if (buffer_.size() >= (1 << 16)) Flush();
  }

  void Flush() {
    Write(out_, buffer_);
    buffer_.clear();
  }

  bool Failed() const { return failed_; }

 private:
  std::FILE* out_;
  std::FILE* err_;
  const CliOptions& options_;
  std::string buffer_;
  bool failed_ = false;
};

class Run {
 public:
  Run(const CliOptions& options, std::FILE* out, std::FILE* err)
      : options_(options),
        printer_(out, err, options),
        classifier_(
            EffectiveJobs(options.jobs),
            [this](std::string_view name, std::int16_t result) { printer_.Print(name, result); }) {}

  void Add(std::string_view name) { classifier_.Add(name); }

  void Finish() { classifier_.Finish(); }

  // Reads the names of a list, one per line (or per NUL). False when it cannot be read.
  bool AddList(const std::string& path) {
    const bool from_stdin = path == "-";
    std::FILE* list = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
    if (list == nullptr) return false;
    const int delimiter = options_.null_separated ? '\0' : '\n';
    char* line = nullptr;
    std::size_t capacity = 0;
    ssize_t length = 0;
    while ((length = ::getdelim(&line, &capacity, delimiter, list)) > 0) {
      std::string_view name(line, static_cast<std::size_t>(length));
      if (name.back() == static_cast<char>(delimiter)) name.remove_suffix(1);
      Add(name);
    }
    std::free(line);
    const bool failed = std::ferror(list) != 0;
    if (!from_stdin) std::fclose(list);
    return !failed;
  }

  Printer& printer() { return printer_; }

 private:
  const CliOptions& options_;
  Printer printer_;
  BatchClassifier classifier_;
};

}  // namespace

int RunIdentifyCli(int argc, char** argv, std::FILE* out, std::FILE* err) {
  std::string error;
  const std::optional<CliOptions> options = ParseCliOptions(argc, argv, error);
  if (!options) {
    ReportUsage(err, error);
    return ExitUsage;
  }
  if (options->help) {
    PrintHelp(out);
    return ExitAllIdentified;
  }

  Run run(*options, out, err);
  const bool list_failed = options->files_from && !run.AddList(*options->files_from);
  // The names on the command line go on even when the list failed.
  for (const std::string_view name : options->names) run.Add(name);
  run.Finish();
  run.printer().Flush();
  if (list_failed) {
    std::fflush(out);
    Write(err, ProgramName);
    Write(err, ": ");
    Write(err, *options->files_from);
    Write(err, ": 一覧を読み込めません\n");
  }
  if (std::fflush(out) != 0) {
    Write(err, ProgramName);
    Write(err, ": 出力に書き込めません\n");
    return ExitSomeFileFailed;
  }
  return run.printer().Failed() || list_failed ? ExitSomeFileFailed : ExitAllIdentified;
}

}  // namespace qorvinta
