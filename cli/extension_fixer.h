#pragma once

#include <optional>
#include <string>

#include "cli/fix_journal.h"
#include "cli/report.h"
#include "engine/file_type_table.h"
#include "platform/open_folder.h"

namespace qorvinta {

// Gives files whose extension disagrees with their kind the extension of the kind, by the
// change-extension rule and the never-replacing rename of the desktop program. Every rename
// is in the undo journal before it happens, and the first journal write that fails stops
// every rename after it. Prints "OLD -> NEW" per rename, or only the plan when it is a dry
// run.
class ExtensionFixer {
 public:
  // journal: where to write the journal; the default folder's new file when absent.
  ExtensionFixer(Report& report, bool dry_run, std::optional<std::string> journal);

  // Renames the file that is the entry (the last component of name) of the open folder: it
  // is looked at and renamed there, and nowhere else. A null folder renames nothing.
  void Fix(const std::string& name, const OpenFolder* folder, KindCode kind);

  // True once the journal could not be made or written: nothing more is renamed.
  bool Stopped() const { return stopped_; }

  // Says where the journal is, when one was written.
  void Finish();

 private:
  // The name as it reads from any folder.
  std::string Absolute(const std::string& name) const;
  bool OpenJournal();
  // Stops every rename from now on, with the one message that says so.
  void StopForJournal();

  Report& report_;
  bool dry_run_;
  std::optional<std::string> journal_path_;
  JournalWriter journal_;
  std::string working_folder_;  // for the journal's names, which must read from any folder
  bool stopped_ = false;
};

}  // namespace qorvinta
