#include "cli/extension_fixer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

bool Look(int folder_fd, const std::string& entry, struct stat& st) {
  return ::fstatat(folder_fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

void ExtensionFixer::StopForJournal() {
  stopped_ = true;
  report_.Error(report_.messages().journal_failed);
}

bool ExtensionFixer::OpenJournal() {
  if (journal_.IsOpen()) return true;
  std::optional<std::string> folder;
  const bool created = journal_path_
                           ? journal_.Create(*journal_path_)
                           : (folder = DefaultJournalFolder()) && journal_.CreateIn(*folder);
  if (created) return true;
  // Never written over: it may be the journal of an earlier run, still to be undone.
  if (journal_path_ && errno == EEXIST) {
    stopped_ = true;
    report_.Error(*journal_path_, report_.messages().journal_exists);
  } else {
    StopForJournal();
  }
  return false;
}

void ExtensionFixer::Fix(const std::string& name, const OpenFolder* folder, KindCode kind) {
  if (stopped_) return;
  const Messages& messages = report_.messages();
  const std::string_view extension = ExtensionForKind(kind);
  if (extension.empty()) {
    report_.Note(name, messages.kind_without_extension);
    return;
  }
  // The rule changes the last component only; a name that grows too long for the file
  // system fails in the rename.
  const std::size_t start = LastComponentStart(name);
  const std::string entry = name.substr(start);
  const std::string new_entry = ChangeFileExt(entry, "." + std::string(extension));
  const std::string new_name = name.substr(0, start) + new_entry;
  if (folder == nullptr) {
    report_.Error(name, messages.rename_failed);
    return;
  }
  const int fd = folder->fd();
  struct stat at_old {};
  struct stat at_new {};
  const bool old_there = Look(fd, entry, at_old);
  const bool new_taken = Look(fd, new_entry, at_new);
  // Both names of one file: a rename by link and unlink that stopped between the two. It
  // ends by removing the old name.
  const bool half_done = old_there && new_taken && SameFile(at_old, at_new);
  if (new_taken && !half_done) {
    report_.Error(name, std::string(messages.target_exists) + EscapeForMessage(new_name));
    return;
  }
  if (dry_run_) {
    report_.RenameRecord(name, new_name);
    return;
  }
  if (!old_there) {
    report_.Error(name, messages.rename_failed);
    return;
  }
  if (!OpenJournal()) return;
  const JournalEntry record{Absolute(name), Absolute(new_name), at_old.st_dev, at_old.st_ino};
  if (!journal_.Append(record)) {
    StopForJournal();
    return;
  }
  const bool renamed = half_done ? ::unlinkat(fd, entry.c_str(), 0) == 0
                                 : RenameWithoutReplacingIn(fd, entry, new_entry);
  if (renamed) {
    report_.RenameRecord(name, new_name);
    return;
  }
  if (Look(fd, new_entry, at_new) && !half_done) {
    report_.Error(name, std::string(messages.target_exists) + EscapeForMessage(new_name));
  } else {
    report_.Error(name, messages.rename_failed);
  }
  // Keeps undo from touching the file that may now stand under the new name.
  if (!journal_.AppendFailed()) StopForJournal();
}

void ExtensionFixer::Finish() {
  if (journal_.IsOpen()) {
    report_.Note(
        {}, std::string(report_.messages().journal_written) + EscapeForMessage(journal_.path()));
  }
}

}  // namespace qorvinta
