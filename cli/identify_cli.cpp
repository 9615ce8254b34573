#include "cli/identify_cli.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/batch_classifier.h"
#include "cli/cli_options.h"
#include "cli/extension_fixer.h"
#include "cli/folder_releaser.h"
#include "cli/folder_walk.h"
#include "cli/help_text.h"
#include "cli/messages.h"
#include "cli/mismatch_table.h"
#include "cli/name_list.h"
#include "cli/report.h"
#include "cli/result_printer.h"
#include "cli/undo_journal.h"
#include "platform/descriptor_table.h"
#include "platform/name_status.h"
#include "platform/open_folder.h"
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

// Descriptors besides the folders in work: the standard streams, a list, a journal, the
// folders the walk holds while it reads.
constexpr int ReservedDescriptors = 64;

// Open folders the names in work may hold, out of the descriptors the process may have: a
// quarter of them, so that the files themselves can still be opened. Each time that many are
// held, the run waits for their names to be handed over; with as many as names in work, it
// never waits. A run that holds folders first takes as many descriptors as the hard limit
// lets it have, toward that many: at the usual soft limit of 1,024, a walk of a real tree
// waited every 256 folders.
std::size_t FoldersInWork(BatchClassifier::Folders folders) {
  if (folders == BatchClassifier::Folders::Open) {
    RaiseDescriptorLimit(static_cast<int>(4 * BatchClassifier::NamesInWork) + ReservedDescriptors);
  }
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 16;
  return static_cast<std::size_t>(
      std::clamp<rlim_t>(limit.rlim_cur / 4, 1, BatchClassifier::NamesInWork));
}

// Folders handed over and not yet let go of at most: a quarter of those in work.
std::size_t MostReleasedPending(std::size_t folders_in_work) {
  return std::max<std::size_t>(folders_in_work / 4, 1);
}

// Threads that list folders for a walk beside the workers, so that the walk keeps up with
// them where folders hold few files each (a real tree's documentation folders hold two or
// three): half the jobs, as a quarter of them left the workers waiting for names there, and
// at least one, so that reading folders overlaps with classifying even with one job (without
// it, -j 1 took 1.15 times as long on /usr/share); beyond six they gain nothing.
unsigned ListersFor(unsigned jobs) {
  return std::clamp(jobs / 2, 1u, 6u);
}

// A walk and a fix look names up in their open folders; a plain run takes them as paths.
BatchClassifier::Folders FoldersOf(const CliOptions& options, const ExtensionFixer* fixer) {
  return options.recursive || fixer != nullptr ? BatchClassifier::Folders::Open
                                               : BatchClassifier::Folders::None;
}

// The pipeline of a run: names in, classified in order, then selected and handed on, each
// result to the printer or, with --fix, each selected file to the fixer. Files below a walked
// folder, and every file of a fix, are looked up from their open folder from the moment the
// name is taken: a folder on the way that is swapped later sends no read or rename elsewhere.
class Run {
 public:
  // fixer: renames the files that --mismatch selects; null to print them instead.
  Run(const CliOptions& options, ResultPrinter& printer, ExtensionFixer* fixer, Report& report)
      : options_(options),
        printer_(printer),
        fixer_(fixer),
        report_(report),
        what_{.guess = options.guess, .mismatch = options.mismatch},
        folders_in_work_(FoldersInWork(FoldersOf(options, fixer))),
        classifier_(
            EffectiveJobs(options.jobs),
            [this](const std::string& name, const OpenFolder* folder, const FileResult& result) {
              Deliver(name, folder, result);
            },
            what_, FoldersOf(options, fixer)) {
    if (FoldersOf(options, fixer) == BatchClassifier::Folders::Open) {
      // The folders are held open on this thread's table, which the listers share: grown
      // now, before any other thread starts, as it fills it needs no wait (a table shared by
      // threads grows only once every core has passed a quiet point, about 20 ms here, and
      // every open of the process waits meanwhile).
      const std::size_t released_pending = MostReleasedPending(folders_in_work_);
      ReserveDescriptorTable(static_cast<int>(folders_in_work_ +
                                              ListedAheadWithin(folders_in_work_, 1).most_ahead +
                                              released_pending) +
                             ReservedDescriptors);
      releaser_.emplace(released_pending);
      classifier_.ReleaseFoldersThrough(&*releaser_);
    }
  }

  void Finish() {
    classifier_.Finish();
    folders_added_ = 0;
  }

  // False once nothing more is to be done: the fixer has stopped, or the output cannot be
  // written, so that no result and no rename of the rest could be shown.
  bool GoesOn() const {
    return !report_.OutputFailed() && (fixer_ == nullptr || !fixer_->Stopped());
  }

  // Standard input, read to its end in its place in the order.
  void AddStandardInput() {
    Finish();
    Deliver(std::string(StandardInputName), nullptr, ExamineStream(STDIN_FILENO, what_));
  }

  // A name the user gave: with --recursive, a folder stands for the files below it.
  void AddNamed(std::string_view name) {
    if (options_.recursive && DescribeName(std::string(name)) == NameStatus::Folder) {
      const auto on_file = [this](const WalkedFile& file) {
        AddWalked(file.path, file.folder, file.link);
        return GoesOn();
      };
      const auto on_unreadable = [this](const std::string& folder) {
        AddWalked(folder, nullptr, false);
      };
      const unsigned listers = ListersFor(EffectiveJobs(options_.jobs));
      // Before the listers: started while they fill their memory, workers came up to 15 ms
      // late on a tree of large folders.
      classifier_.StartWorkers();
      // Listers read the folders (where no thread can be had, this one does); this thread
      // takes them in the walk's order as it fills and hands over batches.
      WalkFolderListedAhead(std::string(name), on_file, on_unreadable,
                            ListedAheadWithin(folders_in_work_, listers));
      return;
    }
    if (fixer_ != nullptr) {
      AddInItsFolder(name);
    } else {
      classifier_.Add(name);
    }
  }

  // Reads the names of a list, one per line (or per NUL); empty names name no file and are
  // passed over, and so are names longer than any path, each with a message. False when the
  // list cannot be opened or read to its end.
  bool AddList(const std::string& path) {
    const bool from_stdin = path == "-";
    const int fd = from_stdin ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    NameList list(fd, options_.null_separated ? '\0' : '\n');
    std::string name;
    NameList::Next next = NameList::Next::End;
    while (GoesOn() && (next = list.Read(name)) != NameList::Next::End &&
           next != NameList::Next::Failed) {
      if (next == NameList::Next::TooLong) {
        Finish();  // the message follows the files before it
        report_.Error(path, std::string(report_.messages().list_name_too_long) +
                                std::to_string(list.number()));
      } else if (!name.empty()) {
        AddNamed(name);
      }
    }
    if (!from_stdin) ::close(fd);
    return next != NameList::Next::Failed;
  }

 private:
  // A name given one by one, to be fixed: looked up from its folder, opened now. A name whose
  // folder cannot be opened fails as a path, with the reason the path gives.
  void AddInItsFolder(std::string_view name) {
    const std::string folder_part = FolderPartOf(name);
    if (!IsEntryName(name.substr(LastComponentStart(name)))) {
      classifier_.Add(name);
      return;
    }
    if (!named_folder_ || folder_part != named_folder_path_) {
      named_folder_ = OpenFolderAt(folder_part);
      named_folder_path_ = folder_part;
    }
    if (!named_folder_) {
      classifier_.Add(name);
      return;
    }
    AddInFolder(name, named_folder_);
  }

  // A step of a walk: a file in its open folder (or a link there, passed over unless it leads
  // to an ordinary file), or a folder that cannot be read.
  void AddWalked(std::string_view path, const SharedFolder& folder, bool link) {
    if (folder) {
      AddInFolder(path, folder,
                  link ? BatchClassifier::Handed::OnlyForAFile : BatchClassifier::Handed::Always);
      return;
    }
    Finish();  // the message follows the files before it
    if (GoesOn()) report_.Error(std::string(path), report_.messages().folder_unreadable);
  }

  void AddInFolder(std::string_view name, const SharedFolder& folder,
                   BatchClassifier::Handed handed = BatchClassifier::Handed::Always) {
    if (folder != last_folder_) {
      last_folder_ = folder;
      // Each folder in work stays open until its names are handed over.
      if (folders_added_ == folders_in_work_) Finish();
      ++folders_added_;
    }
    classifier_.Add(name, folder, handed);
  }

  // One name's result, in the order of the names. A file that could not be read fails the
  // run, listed or not.
  void Deliver(const std::string& name, const OpenFolder* folder, const FileResult& result) {
    if (!GoesOn()) return;
    if (result.kind != NotAFile) {
      if (result.kind == KindUnreadable) report_.Fail();
      if (options_.mismatch && !result.misnamed) return;
      if (fixer_ != nullptr) {
        fixer_->Fix(name, folder, result.kind);
        return;
      }
    }
    printer_.Print(name, folder, result);
  }

  const CliOptions& options_;
  ResultPrinter& printer_;
  ExtensionFixer* fixer_;
  Report& report_;
  Examination what_;
  std::size_t folders_in_work_;
  // Lets go of the folders handed over (declared before the classifier, which uses it to the
  // end).
  std::optional<FolderReleaser> releaser_;
  BatchClassifier classifier_;
  std::size_t folders_added_ = 0;  // since the last Finish
  SharedFolder last_folder_;       // of the name added last
  SharedFolder named_folder_;      // of the last name given one by one
  std::string named_folder_path_;
};

// Identifies (and with --fix renames) the named files. Returns the exit status.
int Identify(const CliOptions& options, Report& report) {
  ExtensionFixer fixer(report, options.dry_run, options.journal);
  ResultPrinter printer(report, options);
  Run run(options, printer, options.fix ? &fixer : nullptr, report);
  const bool list_failed = options.files_from && !run.AddList(*options.files_from);
  // The names on the command line go on even when the list failed.
  for (const std::string_view name : options.names) {
    if (!run.GoesOn()) break;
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
