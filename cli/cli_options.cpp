/*
 * Turns the command line into a CliOptions in two passes. A getopt_long loop first stores each
 * option as it comes, refusing bad values and two different forms on the spot. Once the whole line
 * is known, the implied options are switched on and the combinations are checked, because the
 * order in which options were typed must not matter there. Whatever is wrong first ends the parse
 * with nullopt and one message in error.
 */
#include "cli/cli_options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <iterator>

#include "platform/worker_count.h"

namespace qorvinta {

namespace {

// from_chars skips no blanks and takes no sign, and comparing end with the end of the text refuses
// leftovers: "4x" yields 4 but stops early, so it fails. An explicit 0 is refused too, since 0 in
// CliOptions means one thread per core. jobs is written only on success.
bool ParseJobs(std::string_view text, unsigned& jobs) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > MaxJobs) {
    return false;
  }
  jobs = value;
  return true;
}

// Values getopt_long returns for the options that have no short form.
enum LongOnly : int {
  // Starts above every char value, so that these never collide with the letters the short options
  // return.
  KindForm = 256,
  JsonLinesForm,
  Version,
  Print0,
  Mismatch,
  Fix,
  DryRun,
  Guess,
  Journal,
  Undo,
};

// An option with both spellings returns its letter from either, so one case serves both. The null
// flag pointers make getopt_long return the last column, and the entry of nulls ends the table.
constexpr option LongOptions[] = {
    {"kind", no_argument, nullptr, KindForm},
    {"label", no_argument, nullptr, 'l'},
    {"mime-type", no_argument, nullptr, 'i'},
    {"jsonl", no_argument, nullptr, JsonLinesForm},
    {"brief", no_argument, nullptr, 'b'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, Version},
    {"null", no_argument, nullptr, '0'},
    {"print0", no_argument, nullptr, Print0},
    {"recursive", no_argument, nullptr, 'r'},
    {"mismatch", no_argument, nullptr, Mismatch},
    {"fix", no_argument, nullptr, Fix},
    {"dry-run", no_argument, nullptr, DryRun},
    {"guess", no_argument, nullptr, Guess},
    {"files-from", required_argument, nullptr, 'f'},
    {"journal", required_argument, nullptr, Journal},
    {"undo", required_argument, nullptr, Undo},
    {"jobs", required_argument, nullptr, 'j'},
    {nullptr, 0, nullptr, 0},
};

// ':' first: a missing value is reported as ':' rather than '?', and getopt prints nothing.
constexpr char ShortOptions[] = ":libh0rf:j:";

struct FormOption {
  int value;
  OutputForm form;
};

// These exclude one another, unlike -b, which goes with a form and is handled in the switch.
constexpr FormOption FormOptions[] = {
    {KindForm, OutputForm::Kind},
    {'l', OutputForm::Label},
    {'i', OutputForm::MimeType},
    {JsonLinesForm, OutputForm::JsonLines},
};

// The option as the user wrote it, for messages: "-x" for a short one (also inside a bundle),
// the word up to any "=" for a long one.
std::string Spelled(char** argv, int value, bool was_long) {
  if (!was_long) return std::string("-") + static_cast<char>(value);
  // For "--jobs=4" this is the option itself; for "--jobs 4" it is "4", and the option stands one
  // word earlier.
  std::string_view arg = argv[optind - 1];
  // "--jobs N": optind has moved past the value too.
  if (!arg.starts_with("--") && optind >= 2) arg = argv[optind - 2];
  return std::string(arg.substr(0, arg.find('=')));
}

}  // namespace

// The names returned are views into the strings of argv, which must outlive the options; values
// such as the journal path are copied. getopt_long may reorder the argv array itself.
std::optional<CliOptions> ParseCliOptions(int argc, char** argv, const Messages& messages,
                                          std::string& error) {
  CliOptions options;
  std::string form_given;
  // Each call parses afresh: the tests run the command many times in one process.
  optind = 0;
  opterr = 0;
  for (;;) {
    // getopt_long sets this only for a long option. It is what tells "--jobs" from "-j", as both
    // return 'j'.
    int long_index = -1;
    const int value = ::getopt_long(argc, argv, ShortOptions, LongOptions, &long_index);
    if (value == -1) break;
    const bool was_long = long_index >= 0;
    if (value == '?') {
      // optopt names an unknown short option, even inside a bundle; 0 an unknown long one.
      error = std::string(messages.unknown_option) +
              (optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                           : std::string(argv[optind - 1]));
      return std::nullopt;
    }
    if (value == ':') {
      // optopt holds the option that lacks its value. Only the jobs option wants a number; the
      // others that take a value want a file name.
      if (optopt == 'j') {
        error = std::string(messages.bad_jobs) + std::string(argv[optind - 1]);
      } else {
        error = std::string(argv[optind - 1]) + ": " + std::string(messages.needs_file_name);
      }
      return std::nullopt;
    }
    const auto form = std::find_if(std::begin(FormOptions), std::end(FormOptions),
                                   [&](const FormOption& f) { return f.value == value; });
    if (form != std::end(FormOptions)) {
      const std::string spelled = Spelled(argv, value, was_long);
      // Repeating a form is allowed, so "-l --label" passes, while "-l -i" fails and the message
      // names both spellings. form_given, not options.form, shows that a form was asked for, since
      // form has a default.
      if (!form_given.empty() && options.form != form->form) {
        error = std::string(messages.two_forms) + form_given + ", " + spelled;
        return std::nullopt;
      }
      form_given = spelled;
      options.form = form->form;
      continue;
    }
    switch (value) {
      case 'b':
        options.brief = true;
        break;
      case 'h':
        options.help = true;
        break;
      case Version:
        options.version = true;
        break;
      case '0':
        options.null_separated = true;
        break;
      case Print0:
        options.print0 = true;
        break;
      case 'r':
        options.recursive = true;
        break;
      case Mismatch:
        options.mismatch = true;
        break;
      case Fix:
        options.fix = true;
        break;
      case DryRun:
        options.dry_run = true;
        break;
      case Guess:
        options.guess = true;
        break;
      case 'f':
      case Journal:
      case Undo: {
        // "--journal=" arrives here with an empty value, which getopt_long does not count as
        // missing.
        if (*optarg == '\0') {
          error = Spelled(argv, value, was_long) + ": " + std::string(messages.needs_file_name);
          return std::nullopt;
        }
        // All three options store a file name the same way; when one is repeated, the last value
        // wins.
        std::optional<std::string>& slot = value == 'f'       ? options.files_from
                                           : value == Journal ? options.journal
                                                              : options.undo;
        slot = optarg;
        break;
      }
      case 'j':
        if (!ParseJobs(optarg, options.jobs)) {
          error = std::string(messages.bad_jobs) + "'" + optarg + "'";
          return std::nullopt;
        }
        break;
      default:
        break;
    }
  }
  // getopt_long has moved the names after the options, in their order.
  for (int i = optind; i < argc; ++i) options.names.emplace_back(argv[i]);

  // The order matters: --dry-run alone must switch on fix first, so that the next line switches on
  // mismatch as well.
  if (options.dry_run) options.fix = true;
  if (options.fix) options.mismatch = true;
  // A script asking for records would otherwise get rename lines it cannot parse.
  if (options.fix && !options.undo && (!form_given.empty() || options.brief)) {
    error = std::string(messages.fix_with_form) + (form_given.empty() ? "--brief" : form_given);
    return std::nullopt;
  }
  // Comes before the checks on names, so that "--help" alone is no error.
  if (options.help || options.version) return options;
  if (options.undo) {
    // The journal already holds the names to undo. Returning from this branch also keeps undo
    // clear of the check below that demands names.
    if (!options.names.empty() || options.files_from) {
      error = messages.undo_with_names;
      return std::nullopt;
    }
    return options;
  }
  if (options.null_separated && !options.files_from) {
    error = messages.null_without_list;
    return std::nullopt;
  }
  if (options.names.empty() && !options.files_from) {
    error = messages.no_names;
    return std::nullopt;
  }
  // Looks at the command line only; names inside a list are not read here.
  const bool names_stdin = std::find(options.names.begin(), options.names.end(),
                                     StandardInputName) != options.names.end();
  if (names_stdin && options.fix) {
    error = messages.fix_with_standard_input;
    return std::nullopt;
  }
  // Both would read the same stream, as in "-f - -". Without a list the optional is empty and
  // compares unequal.
  if (names_stdin && options.files_from == StandardInputName) {
    error = messages.standard_input_twice;
    return std::nullopt;
  }
  return options;
}

}  // namespace qorvinta
