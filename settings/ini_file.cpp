#include "settings/ini_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/code_page.h"

namespace qorvinta {

namespace {

constexpr std::string_view Blanks = " \t";

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(Blanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(Blanks);
  return s.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// One line of the file, without its line end.
struct Line {
  std::string_view text;
  std::size_t begin;  // offset of the line in the file
  std::size_t end;    // offset just past its line end
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    const std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    if (nl == std::string_view::npos) nl = text.size();
    std::size_t stop = nl;
    if (stop > at && text[stop - 1] == '\r') --stop;
    lines.push_back({text.substr(at, stop - at), at, next});
    at = next;
  }
  return lines;
}

// The section a line opens, if it is a section header.
std::optional<std::string_view> SectionOf(std::string_view line) {
  const std::string_view t = Trim(line);
  if (t.empty() || t[0] != '[') return std::nullopt;
  const std::size_t close = t.find(']');
  return Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

// The key and value of an entry line; false for comments and other lines.
bool EntryOf(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '#') return false;
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return true;
}

// Where an entry stands in the text, and where a new one of its section would go.
struct Place {
  std::optional<std::size_t> section;  // line index of the section header
  std::optional<std::size_t> entry;    // line index of the key's line
  std::size_t insert_after = 0;        // last entry line (or the header) of the section
};

Place Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Place place;
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto name = SectionOf(lines[i].text)) {
      if (place.section) break;  // the first matching section is the one
      inside = SameName(*name, section);
      if (inside) {
        place.section = i;
        place.insert_after = i;
      }
      continue;
    }
    if (!inside) continue;
    std::string_view k;
    std::string_view v;
    if (EntryOf(lines[i].text, k, v)) {
      place.insert_after = i;
      if (SameName(k, key)) {
        place.entry = i;
        return place;
      }
    }
  }
  return place;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return text;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the folder and the folders above it that are missing.
void MakeFolders(const std::string& folder) {
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return;
  MakeFolders(FolderOf(folder));
  ::mkdir(folder.c_str(), 0755);
}

// Holds the folder of a settings file locked while one write reads, changes and replaces
// the file, so that two programs writing at once each keep the other's change. Where the
// folder cannot be locked the write goes ahead unlocked; the rename still keeps it whole.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }
  bool Held() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Opens the temporary file a write goes through, beside the settings file. With the folder
// locked only one writer is at work, so the name is fixed: a file a killed writer left there
// is simply replaced. Unlocked, each writer takes a name of its own.
int OpenTemporary(const std::string& path, bool locked, std::string& temp) {
  if (locked) {
    temp = path + ".qorvinta-tmp";
    ::unlink(temp.c_str());
    return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  temp = path + ".qorvinta-tmp-XXXXXX";
  return ::mkstemp(temp.data());
}

// Replaces the file by text in one step: readers see the old file or the new one, never a
// part. The new file keeps the old one's permissions.
bool ReplaceFile(const std::string& path, std::string_view text, const FolderLock& lock) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists) {
    // A file marked read-only stays unwritten, even for a user whom the system would let.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    if (::access(path.c_str(), W_OK) != 0) return false;
  }
  std::string temp;
  const int fd = OpenTemporary(path, lock.Held(), temp);
  if (fd < 0) return false;
  const mode_t mode = exists ? (st.st_mode & 07777) : 0644;
  const bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  if (lock.Held()) ::fsync(lock.fd());  // the rename itself survives a power cut
  return true;
}

// The file a write goes to: a settings file reached through a symbolic link is written where
// the link points, so the link stays.
std::string WriteTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string target(real);
      std::free(real);
      return target;
    }
  }
  return path;
}

// Ends a last line that has no line end yet; a lone CR there becomes a CR LF.
void EndLastLine(std::string& text, std::string_view eol) {
  if (text.empty() || text.back() == '\n') return;
  text.append(text.back() == '\r' ? std::string_view("\n") : eol);
}

}  // namespace

SettingsWriteError::SettingsWriteError(const std::string& path)
    : std::runtime_error(path + " に書き込めません") {}

bool ParseIniInteger(std::string_view text, std::int32_t& value) {
  std::string normalized(text);
  if (normalized.size() >= 2 && normalized[0] == '0' &&
      (normalized[1] == 'x' || normalized[1] == 'X')) {
    normalized.replace(0, 2, "$");
  }
  std::string_view t = normalized;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (!t.empty() && t.front() == '$') {
    base = 16;
    t.remove_prefix(1);
  }
  if (t.empty()) return false;
  std::int64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
  if (ec != std::errc() || end != t.data() + t.size() || magnitude < 0) return false;
  const std::int64_t signed_value = negative ? -magnitude : magnitude;
  if (signed_value < INT32_MIN || signed_value > INT32_MAX) return false;
  value = static_cast<std::int32_t>(signed_value);
  return true;
}

bool FindIniEntry(std::string_view text, std::string_view section, std::string_view key,
                  std::string& value) {
  const std::vector<Line> lines = SplitLines(text);
  const Place place = Locate(lines, section, key);
  if (!place.entry) return false;
  std::string_view k;
  std::string_view v;
  EntryOf(lines[*place.entry].text, k, v);
  value.assign(CutToBytes(v, MaxNameBytes));
  return true;
}

std::string WithIniEntry(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
  const std::vector<Line> lines = SplitLines(text);
  const std::string_view eol = (!lines.empty() && text.substr(0, lines[0].end).ends_with("\r\n"))
                                   ? std::string_view("\r\n")
                                   : std::string_view("\n");
  const std::string entry = std::string(key).append("=").append(value);
  const Place place = Locate(lines, section, key);

  std::string out;
  if (place.entry) {
    const Line& line = lines[*place.entry];
    out.append(text.substr(0, line.begin)).append(entry);
    out.append(text.substr(line.begin + line.text.size()));  // its own line end and the rest
    return out;
  }
  if (place.section) {
    const Line& after = lines[place.insert_after];
    out.append(text.substr(0, after.end));
    if (after.end == text.size()) EndLastLine(out, eol);
    out.append(entry).append(eol).append(text.substr(after.end));
    return out;
  }
  out.append(text);
  EndLastLine(out, eol);
  out.append("[").append(section).append("]").append(eol).append(entry).append(eol);
  return out;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view default_value) const {
  const std::optional<std::string> text = ReadWholeFile(path_);
  std::string value;
  if (text && FindIniEntry(*text, section, key, value)) return value;
  return std::string(default_value);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t default_value) const {
  std::int32_t value = 0;
  return ParseIniInteger(ReadString(section, key, ""), value) ? value : default_value;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  value = value.substr(0, value.find_first_of("\r\n"));
  const std::string target = WriteTarget(path_);
  const std::string folder = FolderOf(target);
  MakeFolders(folder);
  const FolderLock lock(folder);

  struct stat st {};
  std::optional<std::string> text = ReadWholeFile(target);
  if (!text) {
    // A file that is there but cannot be read must not be replaced by one entry.
    if (::stat(target.c_str(), &st) == 0) throw SettingsWriteError(path_);
    text.emplace();
  }
  if (!ReplaceFile(target, WithIniEntry(*text, section, key, value), lock)) {
    throw SettingsWriteError(path_);
  }
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

}  // namespace qorvinta
