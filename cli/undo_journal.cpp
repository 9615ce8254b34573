#include "cli/undo_journal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "cli/fix_journal.h"
#include "platform/file_operations.h"
#include "platform/open_folder.h"

namespace qorvinta {

namespace {

bool SameFile(const struct stat& st, const JournalEntry& entry) {
  return st.st_dev == entry.device && st.st_ino == entry.inode;
}

std::string Arrow(std::string_view from, std::string_view to) {
  std::string line(from);
  line += " -> ";
  line += to;
  return line;
}

}  // namespace

void UndoJournal(const std::string& path, Report& report, bool dry_run) {
  const Messages& messages = report.messages();
  const std::optional<std::vector<JournalEntry>> entries = ReadJournal(path);
  if (!entries) {
    report.Error(path, messages.journal_unreadable);
    return;
  }
  for (auto it = entries->rbegin(); it != entries->rend(); ++it) {
    const JournalEntry& entry = *it;
    if (entry.failed) continue;
    // The two names differ in their last component only: one folder serves both, and both
    // are looked up from it.
    const SharedFolder folder = OpenFolderAt(FolderPartOf(entry.new_name));
    const std::string new_name = entry.new_name.substr(LastComponentStart(entry.new_name));
    const std::string old_name = entry.old_name.substr(LastComponentStart(entry.old_name));
    struct stat at_new {};
    struct stat at_old {};
    const int fd = folder ? folder->fd() : -1;
    const bool new_there =
        folder && ::fstatat(fd, new_name.c_str(), &at_new, AT_SYMLINK_NOFOLLOW) == 0;
    const bool old_there =
        folder && ::fstatat(fd, old_name.c_str(), &at_old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!(new_there && SameFile(at_new, entry))) {
      // Back under its old name already (undone before, or never renamed): nothing to do.
      if (old_there && SameFile(at_old, entry)) continue;
      report.Error(entry.new_name,
                   new_there ? messages.renamed_file_replaced : messages.renamed_file_gone);
      continue;
    }
    if (dry_run) {
      if (old_there) {
        report.Error(entry.new_name, messages.old_name_taken);
      } else {
        report.Record(Arrow(entry.new_name, entry.old_name));
      }
      continue;
    }
    if (RenameWithoutReplacingIn(fd, new_name, old_name)) {
      report.Record(Arrow(entry.new_name, entry.old_name));
    } else {
      report.Error(entry.new_name,
                   ::fstatat(fd, old_name.c_str(), &at_old, AT_SYMLINK_NOFOLLOW) == 0
                       ? messages.old_name_taken
                       : messages.rename_failed);
    }
  }
}

}  // namespace qorvinta
