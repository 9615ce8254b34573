#include "cli/cli_options.h"

#include <charconv>

namespace qorvinta {

namespace {

bool ParseJobs(std::string_view text, unsigned& jobs) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 1024) {
    return false;
  }
  jobs = value;
  return true;
}

enum class Match { No, Found, MissingValue };

// An option with a value in any of its forms: -fVALUE, -f VALUE, --name=VALUE, --name VALUE.
Match ValueOption(std::string_view arg, std::string_view short_name, std::string_view long_name,
                  int& i, int argc, char** argv, std::string_view& value) {
  std::string_view attached;
  if (arg == short_name || arg == long_name) {
    if (i + 1 >= argc) return Match::MissingValue;
    value = argv[++i];
    return Match::Found;
  }
  if (arg.starts_with(long_name) && arg.size() > long_name.size() && arg[long_name.size()] == '=') {
    attached = arg.substr(long_name.size() + 1);
  } else if (arg.starts_with(short_name) && !arg.starts_with("--")) {
    attached = arg.substr(short_name.size());
  } else {
    return Match::No;
  }
  if (attached.empty()) return Match::MissingValue;
  value = attached;
  return Match::Found;
}

}  // namespace

std::optional<CliOptions> ParseCliOptions(int argc, char** argv, std::string& error) {
  CliOptions options;
  bool only_names = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (only_names || arg.size() < 2 || arg[0] != '-') {
      options.names.push_back(arg);
      continue;
    }
    std::string_view value;
    Match files = Match::No;
    Match jobs = Match::No;
    if (arg == "--") {
      only_names = true;
    } else if (arg == "--kind") {
      options.kind = true;
    } else if (arg == "--brief") {
      options.brief = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "-0" || arg == "--null") {
      options.null_separated = true;
    } else if ((files = ValueOption(arg, "-f", "--files-from", i, argc, argv, value)) !=
               Match::No) {
      if (files == Match::MissingValue) {
        error = std::string(arg) + " にファイル名がありません";
        return std::nullopt;
      }
      options.files_from = std::string(value);
    } else if ((jobs = ValueOption(arg, "-j", "--jobs", i, argc, argv, value)) != Match::No) {
      if (jobs == Match::MissingValue || !ParseJobs(value, options.jobs)) {
        error = "ジョブ数が正しくありません: " + std::string(arg);
        return std::nullopt;
      }
    } else {
      error = "不明なオプションです: " + std::string(arg);
      return std::nullopt;
    }
  }
  if (!options.help && options.names.empty() && !options.files_from) {
    error = "ファイル名がありません";
    return std::nullopt;
  }
  return options;
}

}  // namespace qorvinta
