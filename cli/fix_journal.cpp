/*
 * Writes and reads the undo journal: a header line, then one record after another. A rename record
 * is a line of numbers followed by the raw bytes of both names; a failed record is a line alone
 * and speaks of the rename before it. JournalWriter only appends, while JournalReader is walked by
 * offset: Open checks the header and learns the version, then each ReadAt reports where the next
 * record starts. The CRCs and lengths let the reader tell a journal cut off at its end from a
 * damaged one.
 */
#include "cli/fix_journal.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>

#include "cli/crc32.h"
#include "platform/ordinary_file_read.h"
#include "platform/user_folders.h"

namespace qorvinta {

namespace {

constexpr std::string_view HeaderStart = "qorvinta-identify undo journal ";
// Open reads exactly this many bytes for either version, which holds only while the version is a
// single digit.
constexpr std::string_view Header = "qorvinta-identify undo journal 2\n";
constexpr std::string_view RenameTag = "rename ";
constexpr std::string_view FailedWord = "failed";

// Longer than any first line of a record: five numbers of 20 digits and two CRCs.
constexpr std::size_t MaxLine = 160;
// Longer than any name a fix journals; a record that claims more is damage.
constexpr std::size_t MaxName = std::size_t{1} << 20;

// Fills from the last digit back and keeps leading zeros, so 0x1f becomes "0000001f": ParseCrc
// accepts nothing but eight digits.
std::string Hex(std::uint32_t value) {
  char digits[9];
  for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = "0123456789abcdef"[value & 0xF];
  digits[8] = '\0';
  return digits;
}

// A first line with the CRC of what comes before it.
std::string Signed(std::string line) {
  const std::uint32_t crc = Crc32(line);
  line += ' ';
  line += Hex(crc);
  line += '\n';
  return line;
}

// Takes one number and the single blank after it off the front, so that calls can follow one
// another: "12 7" gives 12 and leaves "7". A blank with nothing behind it fails, as does a call on
// empty text.
template <class Number>
bool ParseField(std::string_view& text, Number& value, int base = 10) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  if (text.empty()) return true;
  if (text.front() != ' ') return false;
  text.remove_prefix(1);
  return !text.empty();
}

bool ParseCrc(std::string_view text, std::uint32_t& crc) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), crc, 16);
  return text.size() == 8 && ec == std::errc() && end == text.data() + text.size();
}

// The bytes from offset on, up to size of them: fewer only at the end of the file. -1 when
// reading fails.
ssize_t ReadFully(int fd, std::uint64_t offset, char* buffer, std::size_t size) {
  std::size_t filled = 0;
  // pread may return less than was asked for, or be interrupted by a signal; neither means the end
  // of the file. Only 0 does.
  while (filled < size) {
    const ssize_t got =
        ::pread(fd, buffer + filled, size - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(filled);
}

// True for what a writer killed midway leaves of a first line: the start of a record's tag,
// or a tag and the digits and blanks of its fields.
bool MayBeCutLine(std::string_view partial, int version) {
  // "ren" passes as the start of a tag and "rename 12 3" by its digits, but "rename x" does not.
  // Version 2 lines also carry CRCs, hence the letters a to f.
  for (const std::string_view tag : {RenameTag, FailedWord}) {
    if (tag.starts_with(partial)) return true;
    if (partial.starts_with(tag)) {
      const std::string_view fields = partial.substr(tag.size());
      const std::string_view allowed = version == 1 ? "0123456789 " : "0123456789abcdef ";
      return fields.find_first_not_of(allowed) == std::string_view::npos;
    }
  }
  return false;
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
  // A taken name leads to the next one: the plain name first, then "-1" up to "-99" before
  // ".journal". Any other error would only repeat itself, so it ends the search. This relies on
  // errno as Create leaves it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path =
        base + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".journal";
    if (Create(path)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

bool JournalWriter::Append(const JournalEntry& entry) {
  // Names may hold blanks and line feeds, so they follow the line as raw bytes and the lengths in
  // it say where each ends. "a.txt" to "a.png" on device 5, inode 9 starts "rename 5 9 5 5 ", then
  // come the CRC of the names, the CRC of the line, and "a.txta.png" below.
  const std::string names = entry.old_name + entry.new_name;
  std::string record =
      Signed(std::string(RenameTag) + std::to_string(entry.device) + ' ' +
             std::to_string(entry.inode) + ' ' + std::to_string(entry.old_name.size()) + ' ' +
             std::to_string(entry.new_name.size()) + ' ' + Hex(Crc32(names)));
  record += names;
  record += '\n';
  return file_.Append(record);
}

// Names no file, so it must directly follow the record of the rename that failed.
bool JournalWriter::AppendFailed() {
  return file_.Append(Signed(std::string(FailedWord)));
}

JournalReader::~JournalReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool JournalReader::Open(const std::string& path) {
  fd_ = OpenOrdinaryFile(path);
  if (fd_ < 0) return false;
  char start[Header.size()];
  if (ReadFully(fd_, 0, start, sizeof start) != static_cast<ssize_t>(sizeof start)) return false;
  const std::string_view header(start, sizeof start);
  if (!header.starts_with(HeaderStart) || !header.ends_with('\n')) return false;
  const char version = header[HeaderStart.size()];
  if (version != '1' && version != '2') return false;
  version_ = version - '0';
  first_record_ = Header.size();
  return true;
}

// next is set only for Rename and Failed; after other results there is no place to go on from.
// entry is complete only for Rename, since a damaged record may already have filled its numbers.
JournalReader::Record JournalReader::ReadAt(std::uint64_t offset, JournalEntry& entry,
                                            std::uint64_t& next) {
  line_.resize(MaxLine + 1);
  const ssize_t got = ReadFully(fd_, offset, line_.data(), line_.size());
  if (got < 0) return Record::Unreadable;
  if (got == 0) return Record::End;
  const std::string_view available(line_.data(), static_cast<std::size_t>(got));
  const std::size_t end_of_line = available.find('\n');
  if (end_of_line == std::string_view::npos) {
    // The buffer is one byte longer than the longest line allowed, so a full buffer without a line
    // feed means an overlong line, and a part-filled one means the file ended.
    const bool at_end = available.size() < line_.size();
    return at_end && MayBeCutLine(available, version_) ? Record::CutShort : Record::Damaged;
  }
  std::string_view line = available.substr(0, end_of_line);
  const std::uint64_t names_at = offset + end_of_line + 1;
  if (version_ >= 2) {
    // The last field covers all that stands before its blank, and is checked before anything in
    // the line is believed.
    const std::size_t blank = line.rfind(' ');
    std::uint32_t crc = 0;
    if (blank == std::string_view::npos || !ParseCrc(line.substr(blank + 1), crc) ||
        Crc32(line.substr(0, blank)) != crc) {
      return Record::Damaged;
    }
    line = line.substr(0, blank);
  }
  if (line == FailedWord) {
    next = names_at;
    return Record::Failed;
  }
  if (!line.starts_with(RenameTag)) return Record::Damaged;
  line.remove_prefix(RenameTag.size());
  std::size_t old_length = 0;
  std::size_t new_length = 0;
  std::uint32_t names_crc = 0;
  bool parsed = ParseField(line, entry.device) && ParseField(line, entry.inode) &&
                ParseField(line, old_length) && ParseField(line, new_length);
  if (version_ >= 2) {
    // What is left of a version 2 line must be exactly the CRC of the names. Emptying line then
    // lets the check below serve both versions.
    parsed = parsed && ParseCrc(line, names_crc);
    line = {};
  }
  // The lengths are limited before they size a buffer, so a damaged number cannot ask for huge
  // memory or overflow the sum.
  if (!parsed || !line.empty() || old_length > MaxName || new_length > MaxName) {
    return Record::Damaged;
  }
  names_.resize(old_length + new_length + 1);
  const ssize_t names_got = ReadFully(fd_, names_at, names_.data(), names_.size());
  if (names_got < 0) return Record::Unreadable;
  if (static_cast<std::size_t>(names_got) < names_.size()) return Record::CutShort;
  const std::string_view names(names_.data(), old_length + new_length);
  // Version 1 has no CRC, so there the closing line feed is the only check on the names.
  if (names_.back() != '\n' || (version_ >= 2 && Crc32(names) != names_crc)) {
    return Record::Damaged;
  }
  entry.old_name.assign(names.substr(0, old_length));
  entry.new_name.assign(names.substr(old_length));
  // For a record at 100 whose line has 40 characters, the names start at 141; with two names of 5
  // bytes and the line feed, next is 152.
  next = names_at + names_.size();
  return Record::Rename;
}

std::optional<std::string> DefaultJournalFolder() {
  const std::string state = StateHomeFolder();
  if (state.empty()) return std::nullopt;
  // Joined without a slash, so the state folder has to end in one.
  return state + "qorvinta";
}

}  // namespace qorvinta
