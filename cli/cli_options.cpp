#include "cli/cli_options.h"

#include <charconv>

#include "platform/worker_count.h"

namespace qorvinta {

namespace {

bool ParseJobs(std::string_view text, unsigned& jobs) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > MaxJobs) {
    return false;
  }
  jobs = value;
  return true;
}

enum class Match { No, Found, MissingValue };

// An option with a value in any of its forms: -fVALUE, -f VALUE, --name=VALUE, --name VALUE.
// An empty short_name stands for an option that has only its long form.
Match ValueOption(std::string_view arg, std::string_view short_name, std::string_view long_name,
                  int& i, int argc, char** argv, std::string_view& value) {
  std::string_view attached;
  if ((!short_name.empty() && arg == short_name) || arg == long_name) {
    if (i + 1 >= argc) return Match::MissingValue;
    value = argv[++i];
    return Match::Found;
  }
  if (arg.starts_with(long_name) && arg.size() > long_name.size() && arg[long_name.size()] == '=') {
    attached = arg.substr(long_name.size() + 1);
  } else if (!short_name.empty() && arg.starts_with(short_name) && !arg.starts_with("--")) {
    attached = arg.substr(short_name.size());
  } else {
    return Match::No;
  }
  if (attached.empty()) return Match::MissingValue;
  value = attached;
  return Match::Found;
}

struct FormOption {
  std::string_view short_name;
  std::string_view long_name;
  OutputForm form;
};

constexpr FormOption FormOptions[] = {
    {"", "--kind", OutputForm::Kind},
    {"-l", "--label", OutputForm::Label},
    {"-i", "--mime-type", OutputForm::MimeType},
    {"", "--jsonl", OutputForm::JsonLines},
};

// Options that switch a setting on.
struct FlagOption {
  std::string_view short_name;
  std::string_view long_name;
  bool CliOptions::*flag;
};

constexpr FlagOption FlagOptions[] = {
    {"-b", "--brief", &CliOptions::brief},     {"-h", "--help", &CliOptions::help},
    {"", "--version", &CliOptions::version},   {"-0", "--null", &CliOptions::null_separated},
    {"", "--print0", &CliOptions::print0},     {"-r", "--recursive", &CliOptions::recursive},
    {"", "--mismatch", &CliOptions::mismatch}, {"", "--fix", &CliOptions::fix},
    {"", "--dry-run", &CliOptions::dry_run},
};

// Options that take a file name.
struct NameOption {
  std::string_view short_name;
  std::string_view long_name;
  std::optional<std::string> CliOptions::*value;
};

constexpr NameOption NameOptions[] = {
    {"-f", "--files-from", &CliOptions::files_from},
    {"", "--journal", &CliOptions::journal},
    {"", "--undo", &CliOptions::undo},
};

bool Is(std::string_view arg, std::string_view short_name, std::string_view long_name) {
  return arg == long_name || (!short_name.empty() && arg == short_name);
}

}  // namespace

std::optional<CliOptions> ParseCliOptions(int argc, char** argv, const Messages& messages,
                                          std::string& error) {
  CliOptions options;
  bool only_names = false;
  std::string_view form_given;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (only_names || arg.size() < 2 || arg[0] != '-') {
      options.names.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_names = true;
      continue;
    }
    bool known = false;
    for (const FormOption& option : FormOptions) {
      if (!Is(arg, option.short_name, option.long_name)) continue;
      if (!form_given.empty() && form_given != arg) {
        error = std::string(messages.two_forms) + std::string(form_given) + ", " + std::string(arg);
        return std::nullopt;
      }
      form_given = arg;
      options.form = option.form;
      known = true;
    }
    for (const FlagOption& option : FlagOptions) {
      if (!Is(arg, option.short_name, option.long_name)) continue;
      options.*option.flag = true;
      known = true;
    }
    if (known) continue;
    std::string_view value;
    for (const NameOption& option : NameOptions) {
      const Match match =
          ValueOption(arg, option.short_name, option.long_name, i, argc, argv, value);
      if (match == Match::No) continue;
      if (match == Match::MissingValue) {
        error = std::string(arg) + ": " + std::string(messages.needs_file_name);
        return std::nullopt;
      }
      options.*option.value = std::string(value);
      known = true;
      break;
    }
    if (known) continue;
    if (const Match jobs = ValueOption(arg, "-j", "--jobs", i, argc, argv, value);
        jobs != Match::No) {
      if (jobs == Match::MissingValue || !ParseJobs(value, options.jobs)) {
        // Name the value that is wrong; an option without one names itself.
        error = std::string(messages.bad_jobs) +
                (jobs == Match::MissingValue ? std::string(arg) : "'" + std::string(value) + "'");
        return std::nullopt;
      }
      continue;
    }
    error = std::string(messages.unknown_option) + std::string(arg);
    return std::nullopt;
  }
  if (options.dry_run) options.fix = true;
  if (options.fix) options.mismatch = true;
  // A script asking for records would otherwise get rename lines it cannot parse.
  if (options.fix && !options.undo && (!form_given.empty() || options.brief)) {
    error = std::string(messages.fix_with_form) +
            std::string(form_given.empty() ? std::string_view("--brief") : form_given);
    return std::nullopt;
  }
  if (options.help || options.version) return options;
  if (options.undo) {
    if (!options.names.empty() || options.files_from) {
      error = messages.undo_with_names;
      return std::nullopt;
    }
    return options;
  }
  if (options.names.empty() && !options.files_from) {
    error = messages.no_names;
    return std::nullopt;
  }
  return options;
}

}  // namespace qorvinta
