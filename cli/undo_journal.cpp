#include "cli/undo_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "cli/fix_journal.h"
#include "engine/file_type_table.h"
#include "engine/name_operations.h"
#include "platform/file_operations.h"
#include "platform/open_folder.h"

namespace qorvinta {

namespace {

bool SameFile(const struct stat& st, const JournalEntry& entry) {
  return st.st_dev == entry.device && st.st_ino == entry.inode;
}

// True when the entry is a rename the fixer makes: within one folder, from a name to the
// same name with the extension of a kind. Nothing else is ever renamed back, whatever a
// journal holds.
bool IsFixRename(const JournalEntry& entry) {
  const std::string& from = entry.old_name;
  const std::string& to = entry.new_name;
  const std::size_t start = LastComponentStart(from);
  if (!IsUsableName(from) || !IsUsableName(to) || start != LastComponentStart(to) ||
      from.compare(0, start, to, 0, start) != 0) {
    return false;
  }
  const std::string_view from_entry = std::string_view(from).substr(start);
  const std::string_view to_entry = std::string_view(to).substr(start);
  if (!IsEntryName(from_entry) || !IsEntryName(to_entry) || from_entry == to_entry) return false;
  return std::any_of(KindTable.begin(), KindTable.end(), [&](const KindRow& row) {
    return !row.extension.empty() &&
           ChangeFileExt(from_entry, "." + std::string(row.extension)) == to_entry;
  });
}

// Renames one file of the journal back, in the one folder of its two names.
void UndoRename(const JournalEntry& entry, Report& report, bool dry_run) {
  const Messages& messages = report.messages();
  if (!IsFixRename(entry)) {
    report.Error(entry.new_name, messages.not_a_fix_rename);
    return;
  }
  const SharedFolder folder = OpenFolderAt(FolderPartOf(entry.new_name));
  const std::string new_name = entry.new_name.substr(LastComponentStart(entry.new_name));
  const std::string old_name = entry.old_name.substr(LastComponentStart(entry.old_name));
  const int fd = folder ? folder->fd() : -1;
  struct stat at_new {};
  struct stat at_old {};
  const auto look = [&](const std::string& name, struct stat& st) {
    return folder && ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  };
  const bool new_there = look(new_name, at_new);
  const bool old_there = look(old_name, at_old);
  if (!(new_there && SameFile(at_new, entry))) {
    // Back under its old name already (undone before, or never renamed): nothing to do.
    if (old_there && SameFile(at_old, entry)) return;
    report.Error(entry.new_name,
                 new_there ? messages.renamed_file_replaced : messages.renamed_file_gone);
    return;
  }
  // Both names of the one file: a rename by link and unlink that stopped between the two.
  // Removing the new name ends it.
  const bool half_done = old_there && SameFile(at_old, entry);
  if (dry_run) {
    if (old_there && !half_done) {
      report.Error(entry.new_name, messages.old_name_taken);
    } else {
      report.RenameRecord(entry.new_name, entry.old_name);
    }
    return;
  }
  if (half_done ? ::unlinkat(fd, new_name.c_str(), 0) == 0
                : RenameWithoutReplacingIn(fd, new_name, old_name)) {
    report.RenameRecord(entry.new_name, entry.old_name);
  } else {
    report.Error(entry.new_name,
                 look(old_name, at_old) ? messages.old_name_taken : messages.rename_failed);
  }
}

}  // namespace

void UndoJournal(const std::string& path, Report& report, bool dry_run) {
  const Messages& messages = report.messages();
  JournalReader journal;
  if (!journal.Open(path)) {
    report.Error(path, messages.journal_unreadable);
    return;
  }
  // Where the records of the renames to undo start, oldest first: the journal is read twice,
  // and never held in memory.
  std::vector<std::uint64_t> renames;
  JournalEntry entry;
  std::uint64_t offset = journal.FirstRecord();
  std::uint64_t next = 0;
  JournalReader::Record record = JournalReader::Record::End;
  bool after_rename = false;
  for (;;) {
    record = journal.ReadAt(offset, entry, next);
    if (record == JournalReader::Record::Rename) {
      renames.push_back(offset);
    } else if (record == JournalReader::Record::Failed) {
      if (after_rename) renames.pop_back();
    } else {
      break;
    }
    after_rename = record == JournalReader::Record::Rename;
    offset = next;
  }
  if (record == JournalReader::Record::Damaged) {
    report.Error(path, std::string(messages.journal_damaged) + std::to_string(offset));
  } else if (record == JournalReader::Record::Unreadable) {
    report.Error(path, messages.journal_unreadable);
  }
  for (auto it = renames.rbegin(); it != renames.rend(); ++it) {
    // Changed since it was read the first time: nothing older is undone.
    if (journal.ReadAt(*it, entry, next) != JournalReader::Record::Rename) {
      report.Error(path, std::string(messages.journal_damaged) + std::to_string(*it));
      return;
    }
    UndoRename(entry, report, dry_run);
  }
}

}  // namespace qorvinta
