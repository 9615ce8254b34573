#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/durable_file.h"

namespace qorvinta {

// One rename of a fix run: the file that was old_name, identified by its device and inode,
// is to become new_name. failed: the rename did not happen.
struct JournalEntry {
  std::string old_name;
  std::string new_name;
  dev_t device = 0;
  ino_t inode = 0;
  bool failed = false;
};

// The undo journal of a fix run, written so that a run killed at any point leaves a journal
// that undoes every rename that happened: each entry is on the disk before its rename starts.
//
// Format (names are bytes, kept exactly whatever they hold):
//   qorvinta-identify undo journal 1\n
//   rename DEVICE INODE OLD_LENGTH NEW_LENGTH\n OLD NEW \n   (one entry; no blanks around the
//   names) failed\n                                                  (the entry before did not
//   happen)
class JournalWriter {
 public:
  // Creates the journal at path, never over an existing file. A journal whose header cannot
  // be written is removed again.
  bool Create(const std::string& path);
  // Creates a new journal with a name of its own in the folder, made if missing.
  bool CreateIn(const std::string& folder);

  bool Append(const JournalEntry& entry);
  bool AppendFailed();

  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& path() const { return file_.path(); }

 private:
  AppendOnlyFile file_;
};

// The folder for journals: $XDG_STATE_HOME/qorvinta/, or ~/.local/state/qorvinta/; nullopt
// when neither is known.
std::optional<std::string> DefaultJournalFolder();

// The entries of a journal, oldest first; an entry cut short at the end is left out (its
// rename never started). nullopt when the file cannot be read or is no journal.
std::optional<std::vector<JournalEntry>> ReadJournal(const std::string& path);

}  // namespace qorvinta
