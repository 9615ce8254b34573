#include "cli/identify_cli.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "commands/identify_file.h"
#include "engine/read_kind.h"
#include "platform/posix_file_reader.h"

namespace qorvinta {

namespace {

constexpr std::string_view ProgramName = "qorvinta-identify";
constexpr std::string_view UsageLine = "使い方: qorvinta-identify [--kind] [--brief] ファイル...\n";

struct Options {
  bool kind = false;
  bool brief = false;
  bool help = false;
  int first_name = 0;  // argv index of the first file name
};

void Write(std::FILE* f, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), f);
}

void PrintHelp(std::FILE* out) {
  Write(out, UsageLine);
  Write(out,
        "ファイルの種類を、名前ではなく中身のバイトから判別します。\n"
        "\n"
        "  --kind    文の代わりに種類コードを「コード<TAB>ファイル名」で出力します\n"
        "  --brief   ファイル名を出力しません\n"
        "  --help    この説明を表示します\n"
        "  --        これ以降の引数はすべてファイル名として扱います\n"
        "\n"
        "出力は 1 ファイル 1 行、既定では「ファイル名: 判別結果の文」です。\n"
        "種類コード:\n"
        "    -1  読み込めないファイル\n");
  for (const KindInfo& info : KindTable) {
    char line[128];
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

// Parses the options before the names; false after a usage error has been reported.
bool ParseOptions(int argc, char** argv, Options& options, std::FILE* err) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--kind") {
      options.kind = true;
    } else if (arg == "--brief") {
      options.brief = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else {
      Write(err, ProgramName);
      Write(err, ": 不明なオプションです: ");
      Write(err, arg);
      Write(err, "\n");
      Write(err, UsageLine);
      return false;
    }
  }
  options.first_name = i;
  if (!options.help && i >= argc) {
    Write(err, ProgramName);
    Write(err, ": ファイル名がありません\n");
    Write(err, UsageLine);
    return false;
  }
  return true;
}

void PrintResult(std::FILE* out, const Options& options, std::string_view name, KindCode kind) {
  if (options.kind) {
    char digits[8];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, kind);
    Write(out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
    if (!options.brief) {
      Write(out, "\t");
      Write(out, name);
    }
  } else {
    if (!options.brief) {
      Write(out, name);
      Write(out, ": ");
    }
    Write(out, IdentifySentence(kind));
  }
  Write(out, "\n");
}

}  // namespace

int RunIdentifyCli(int argc, char** argv, std::FILE* out, std::FILE* err) {
  Options options;
  if (!ParseOptions(argc, argv, options, err)) return ExitUsage;
  if (options.help) {
    PrintHelp(out);
    return ExitAllIdentified;
  }

  PosixFileReader files;
  std::string name;
  int status = ExitAllIdentified;
  for (int i = options.first_name; i < argc; ++i) {
    name.assign(argv[i]);
    if (name.empty() || !files.IsRegularFile(name)) {
      std::fflush(out);
      Write(err, ProgramName);
      Write(err, ": ");
      Write(err, name);
      Write(err, ": ファイルが存在しません\n");
      status = ExitSomeFileFailed;
      continue;
    }
    const KindCode kind = ReadKind(files, name);
    if (kind == KindUnreadable) status = ExitSomeFileFailed;
    PrintResult(out, options, name, kind);
  }
  if (std::fflush(out) != 0) {
    Write(err, ProgramName);
    Write(err, ": 出力に書き込めません\n");
    return ExitSomeFileFailed;
  }
  return status;
}

}  // namespace qorvinta
