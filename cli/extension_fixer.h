#pragma once

#include <optional>
#include <string>

#include "cli/fix_journal.h"
#include "cli/report.h"
#include "engine/file_type_table.h"

namespace qorvinta {

// Gives files whose extension disagrees with their kind the extension of the kind, by the
// change-extension rule and the never-replacing rename of the desktop program. Every rename
// is in the undo journal before it happens. Prints "OLD -> NEW" per rename, or only the plan
// when it is a dry run.
class ExtensionFixer {
 public:
  // journal: where to write the journal; the default folder's new file when absent.
  ExtensionFixer(Report& report, bool dry_run, std::optional<std::string> journal);

  void Fix(const std::string& name, KindCode kind);

  // Says where the journal is, when one was written.
  void Finish();

 private:
  // The name as it reads from any folder.
  std::string Absolute(const std::string& name) const;
  bool OpenJournal();

  Report& report_;
  bool dry_run_;
  std::optional<std::string> journal_path_;
  JournalWriter journal_;
  std::string working_folder_;  // for the journal's names, which must read from any folder
  bool journal_broken_ = false;
};

// Renames the files of a journal back, newest first, never over another file. A rename that
// is undone already is passed over; one that cannot be undone is reported and left.
// With dry_run, prints the same plan and renames nothing.
void UndoJournal(const std::string& path, Report& report, bool dry_run = false);

}  // namespace qorvinta
