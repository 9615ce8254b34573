#include "cli/extension_fixer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/reachable_folder.h"
#include "engine/name_operations.h"
#include "platform/file_operations.h"

namespace qorvinta {

namespace {

// The working folder, ending in '/', or empty when it has none.
std::string WorkingFolder() {
  char* folder = ::getcwd(nullptr, 0);
  if (folder == nullptr) return {};
  std::string text(folder);
  std::free(folder);
  if (!text.ends_with('/')) text += '/';
  return text;
}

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

ExtensionFixer::ExtensionFixer(Report& report, bool dry_run, std::optional<std::string> journal)
    : report_(report),
      dry_run_(dry_run),
      journal_path_(std::move(journal)),
      working_folder_(WorkingFolder()) {}

std::string ExtensionFixer::Absolute(const std::string& name) const {
  if (name.starts_with('/') || working_folder_.empty()) return name;
  return working_folder_ + name;
}

bool ExtensionFixer::OpenJournal() {
  // Once a write or a sync of the journal has failed, what it holds is not known (a disk that
  // lost a write may report the next sync as a success): nothing more is renamed.
  if (journal_broken_) return false;
  if (journal_.IsOpen()) return true;
  std::optional<std::string> folder;
  const bool created = journal_path_
                           ? journal_.Create(*journal_path_)
                           : (folder = DefaultJournalFolder()) && journal_.CreateIn(*folder);
  if (created) return true;
  journal_broken_ = true;
  // Never written over: it may be the journal of an earlier run, still to be undone.
  if (journal_path_ && errno == EEXIST) {
    report_.Error(*journal_path_, report_.messages().journal_exists);
  } else {
    report_.Error(report_.messages().journal_failed);
  }
  return false;
}

void ExtensionFixer::Fix(const std::string& name, KindCode kind) {
  const Messages& messages = report_.messages();
  const std::string_view extension = ExtensionForKind(kind);
  if (extension.empty()) {
    report_.Note(name, messages.kind_without_extension);
    return;
  }
  // The rule changes the last component only; a name that grows too long for the file
  // system fails in the rename.
  const std::string new_name = ChangeFileExt(name, "." + std::string(extension));
  const ReachableFolder folder(name);
  if (NameExists(folder.For(new_name))) {
    report_.Error(name, std::string(messages.target_exists) + EscapeForMessage(new_name));
    return;
  }
  if (dry_run_) {
    report_.Record(Arrow(name, new_name));
    return;
  }
  if (!OpenJournal()) return;
  struct stat st {};
  if (::lstat(folder.For(name).c_str(), &st) != 0) {
    report_.Error(name, messages.rename_failed);
    return;
  }
  const JournalEntry entry{Absolute(name), Absolute(new_name), st.st_dev, st.st_ino};
  if (!journal_.Append(entry)) {
    journal_broken_ = true;
    report_.Error(messages.journal_failed);
    return;
  }
  if (RenameWithoutReplacing(folder.For(name), folder.For(new_name))) {
    report_.Record(Arrow(name, new_name));
    return;
  }
  // Keeps undo from touching the file that may now stand under the new name.
  if (!journal_.AppendFailed()) journal_broken_ = true;
  if (NameExists(folder.For(new_name))) {
    report_.Error(name, std::string(messages.target_exists) + EscapeForMessage(new_name));
  } else {
    report_.Error(name, messages.rename_failed);
  }
}

void ExtensionFixer::Finish() {
  if (journal_.IsOpen()) {
    report_.Note(
        {}, std::string(report_.messages().journal_written) + EscapeForMessage(journal_.path()));
  }
}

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
    // The two names differ in their last component only: one folder serves both.
    const ReachableFolder folder(entry.new_name);
    const std::string new_name = folder.For(entry.new_name);
    const std::string old_name = folder.For(entry.old_name);
    struct stat at_new {};
    struct stat at_old {};
    const bool new_there = ::lstat(new_name.c_str(), &at_new) == 0;
    const bool old_there = ::lstat(old_name.c_str(), &at_old) == 0;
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
    if (RenameWithoutReplacing(new_name, old_name)) {
      report.Record(Arrow(entry.new_name, entry.old_name));
    } else {
      report.Error(entry.new_name,
                   NameExists(old_name) ? messages.old_name_taken : messages.rename_failed);
    }
  }
}

}  // namespace qorvinta
