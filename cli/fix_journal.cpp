#include "cli/fix_journal.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>

#include "platform/ordinary_file_read.h"
#include "platform/user_folders.h"

namespace qorvinta {

namespace {

constexpr std::string_view Header = "qorvinta-identify undo journal 1\n";
constexpr std::string_view RenameTag = "rename ";
constexpr std::string_view FailedLine = "failed";

template <class Number>
bool ParseNumber(std::string_view& text, Number& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return true;
}

}  // namespace

bool JournalWriter::Create(const std::string& path) {
  return file_.Create(path, Header, 0600);
}

bool JournalWriter::CreateIn(const std::string& folder) {
  if (!MakeFolders(folder, 0700)) return false;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = folder + "/fix-" + stamp + "-" + std::to_string(::getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path =
        base + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".journal";
    if (Create(path)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

bool JournalWriter::Append(const JournalEntry& entry) {
  std::string record(RenameTag);
  record += std::to_string(entry.device) + ' ' + std::to_string(entry.inode) + ' ' +
            std::to_string(entry.old_name.size()) + ' ' + std::to_string(entry.new_name.size()) +
            '\n';
  record += entry.old_name;
  record += entry.new_name;
  record += '\n';
  return file_.Append(record);
}

bool JournalWriter::AppendFailed() {
  return file_.Append(std::string(FailedLine) + '\n');
}

std::optional<std::string> DefaultJournalFolder() {
  const std::string state = StateHomeFolder();
  if (state.empty()) return std::nullopt;
  return state + "qorvinta";
}

std::optional<std::vector<JournalEntry>> ReadJournal(const std::string& path) {
  // A journal of any length, but never a FIFO waited on or a device read in its place.
  std::string bytes;
  if (ReadOrdinaryFileStart(path, SIZE_MAX, bytes) != FileRead::Done ||
      !std::string_view(bytes).starts_with(Header)) {
    return std::nullopt;
  }
  std::vector<JournalEntry> entries;
  std::string_view rest = std::string_view(bytes).substr(Header.size());
  while (!rest.empty()) {
    const std::size_t end_of_line = rest.find('\n');
    if (end_of_line == std::string_view::npos) break;  // cut short
    std::string_view line = rest.substr(0, end_of_line);
    rest.remove_prefix(end_of_line + 1);
    if (line == FailedLine) {
      if (!entries.empty()) entries.back().failed = true;
      continue;
    }
    if (!line.starts_with(RenameTag)) break;
    line.remove_prefix(RenameTag.size());
    JournalEntry entry;
    std::size_t old_length = 0;
    std::size_t new_length = 0;
    if (!ParseNumber(line, entry.device) || !ParseNumber(line, entry.inode) ||
        !ParseNumber(line, old_length) || !ParseNumber(line, new_length) || !line.empty()) {
      break;
    }
    if (rest.size() < old_length || rest.size() - old_length <= new_length ||
        rest[old_length + new_length] != '\n') {
      break;  // cut short
    }
    entry.old_name.assign(rest.substr(0, old_length));
    entry.new_name.assign(rest.substr(old_length, new_length));
    rest.remove_prefix(old_length + new_length + 1);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace qorvinta
