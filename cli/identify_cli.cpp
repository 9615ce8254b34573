#include "cli/identify_cli.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_classifier.h"
#include "cli/classify_in_folder.h"
#include "cli/cli_options.h"
#include "cli/extension_fixer.h"
#include "cli/folder_walk.h"
#include "cli/help_text.h"
#include "cli/messages.h"
#include "cli/mismatch_table.h"
#include "cli/report.h"
#include "cli/result_printer.h"
#include "platform/name_status.h"
#include "platform/standard_output.h"
#include "platform/worker_count.h"
#include "qorvinta/version.h"

namespace qorvinta {

namespace {

constexpr std::string_view ProgramName = "qorvinta-identify";

void ReportUsage(std::FILE* err, const Messages& messages, std::string_view message) {
  std::string text(ProgramName);
  text.append(": ").append(message).append("\n").append(messages.usage);
  Write(err, text);
}

void ReportWriteFailure(std::FILE* err, const Messages& messages) {
  std::string text(ProgramName);
  text.append(": ").append(messages.write_failed).append("\n");
  Write(err, text);
}

// The shared MIME database describes types in the language of LANGUAGE first: make it the
// language of the messages.
void SpeakTheLanguageOf(const Messages& messages) {
  ::setenv("LANGUAGE", &messages == &JapaneseMessages ? "ja" : "C", 1);
}

// The pipeline of a run: names in, classified in order, then selected and handed on, each
// result to the printer or, with --fix, each selected file to the fixer.
class Run {
 public:
  // fixer: renames the files that --mismatch selects; null to print them instead.
  Run(const CliOptions& options, ResultPrinter& printer, ExtensionFixer* fixer, Report& report)
      : options_(options),
        printer_(printer),
        fixer_(fixer),
        report_(report),
        what_{.guess = options.guess, .mismatch = options.mismatch},
        classifier_(
            EffectiveJobs(options.jobs),
            [this](const std::string& name, const FileResult& result) { Deliver(name, result); },
            what_) {}

  void Add(std::string_view name) { classifier_.Add(name); }

  void Finish() { classifier_.Finish(); }

  // Standard input, read to its end in its place in the order.
  void AddStandardInput() {
    Finish();
    Deliver(std::string(StandardInputName), ExamineStream(STDIN_FILENO, what_));
  }

  // A name the user gave: with --recursive, a folder stands for the files below it.
  void AddNamed(std::string_view name) {
    if (options_.recursive && DescribeName(std::string(name)) == NameStatus::Folder) {
      WalkFolder(
          std::string(name), [this](const WalkedFile& file) { AddWalked(file); },
          [this](const std::string& folder) {
            Finish();  // the message follows the files before it
            report_.Error(folder, report_.messages().folder_unreadable);
          });
      return;
    }
    Add(name);
  }

  // A file of a walk. One whose path the system cannot take is classified in its folder, at
  // once, in its place in the order.
  void AddWalked(const WalkedFile& file) {
    if (file.path.size() < PATH_MAX) {
      Add(file.path);
      return;
    }
    Finish();
    Deliver(file.path, ClassifyInFolder(file.folder_fd, file.name, what_));
  }

  // Reads the names of a list, one per line (or per NUL); empty names name no file and are
  // passed over. False when the list cannot be read.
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
      if (!name.empty()) AddNamed(name);
    }
    std::free(line);
    const bool failed = std::ferror(list) != 0;
    if (!from_stdin) std::fclose(list);
    return !failed;
  }

 private:
  // One name's result, in the order of the names. A file that could not be read fails the
  // run, listed or not.
  void Deliver(const std::string& name, const FileResult& result) {
    if (result.kind != NotAFile) {
      if (result.kind == KindUnreadable) report_.Fail();
      if (options_.mismatch && !result.misnamed) return;
      if (fixer_ != nullptr) {
        fixer_->Fix(name, result.kind);
        return;
      }
    }
    printer_.Print(name, result);
  }

  const CliOptions& options_;
  ResultPrinter& printer_;
  ExtensionFixer* fixer_;
  Report& report_;
  Examination what_;
  BatchClassifier classifier_;
};

// Identifies (and with --fix renames) the named files. Returns the exit status.
int Identify(const CliOptions& options, Report& report) {
  ExtensionFixer fixer(report, options.dry_run, options.journal);
  ResultPrinter printer(report, options);
  Run run(options, printer, options.fix ? &fixer : nullptr, report);
  const bool list_failed = options.files_from && !run.AddList(*options.files_from);
  // The names on the command line go on even when the list failed.
  for (const std::string_view name : options.names) {
    if (name == StandardInputName) {
      run.AddStandardInput();
    } else {
      run.AddNamed(name);
    }
  }
  run.Finish();
  if (list_failed) report.Error(*options.files_from, report.messages().list_unreadable);
  fixer.Finish();
  report.Flush();
  return report.Failed() ? ExitSomeFileFailed : ExitAllIdentified;
}

}  // namespace

int RunIdentifyCli(int argc, char** argv, std::FILE* out, std::FILE* err) {
  const Messages& messages = MessagesForLocale();
  std::string error;
  const std::optional<CliOptions> options = ParseCliOptions(argc, argv, messages, error);
  int status = ExitAllIdentified;
  if (!options) {
    ReportUsage(err, messages, error);
    status = ExitUsage;
  } else if (options->help) {
    PrintHelp(out, messages);
  } else if (options->version) {
    Write(out, std::string(ProgramName) + " " + ProgramVersion + "\n");
  } else {
    if (options->guess) SpeakTheLanguageOf(messages);
    Report report(out, err, messages, options->print0);
    if (options->undo) {
      UndoJournal(*options->undo, report, options->dry_run);
      report.Flush();
      status = report.Failed() ? ExitSomeFileFailed : ExitAllIdentified;
    } else {
      status = Identify(*options, report);
    }
  }
  // Output that never arrived is a failure, wherever it stopped.
  if (!OutputDelivered(out)) {
    ReportWriteFailure(err, messages);
    if (status != ExitUsage) status = ExitSomeFileFailed;
  }
  return status;
}

int CloseStandardOutput(int status) {
  if (!StandardOutputClosedCleanly()) {
    ReportWriteFailure(stderr, MessagesForLocale());
    if (status != ExitUsage) status = ExitSomeFileFailed;
  }
  return status;
}

}  // namespace qorvinta
