#include "settings/ini_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <filesystem>
#include <optional>
#include <thread>

namespace qorvinta {

namespace {

constexpr std::string_view Blanks = " \t";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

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
  std::size_t begin = 0;  // offset of the line in the file
  std::size_t end = 0;    // offset just past its line end
};

// Walks the lines of an INI text once, without a record per line. A UTF-8 byte-order mark
// before the first line belongs to no line: it stays in the text, outside every entry.
class LineWalk {
 public:
  explicit LineWalk(std::string_view text)
      : text_(text), at_(text.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0) {}

  bool Next(Line& line) {
    if (at_ >= text_.size()) return false;
    std::size_t nl = text_.find('\n', at_);
    const std::size_t next = nl == std::string_view::npos ? text_.size() : nl + 1;
    if (nl == std::string_view::npos) nl = text_.size();
    std::size_t stop = nl;
    if (stop > at_ && text_[stop - 1] == '\r') --stop;
    line = {text_.substr(at_, stop - at_), at_, next};
    at_ = next;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_;
};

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
  std::optional<Line> section;  // the section's header line
  std::optional<Line> entry;    // the key's line
  Line insert_after;            // last entry line (or the header) of the section
};

Place Locate(std::string_view text, std::string_view section, std::string_view key) {
  Place place;
  bool inside = false;
  LineWalk lines(text);
  Line line;
  while (lines.Next(line)) {
    if (const auto name = SectionOf(line.text)) {
      if (place.section) break;  // the first matching section is the one
      inside = SameName(*name, section);
      if (inside) {
        place.section = line;
        place.insert_after = line;
      }
      continue;
    }
    if (!inside) continue;
    std::string_view k;
    std::string_view v;
    if (EntryOf(line.text, k, v)) {
      place.insert_after = line;
      if (SameName(k, key)) {
        place.entry = line;
        return place;
      }
    }
  }
  return place;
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
// the file, so that two programs writing at once each keep the other's change. A writer
// holds the lock for milliseconds; one that holds it longer is stuck, and must not block
// this program (its exit writes the settings). So the wait is bounded, and where the folder
// cannot be locked in time, or at all, the write goes ahead unlocked: the rename still keeps
// it whole.
class FolderLock {
 public:
  static constexpr std::chrono::milliseconds Patience{2000};

  explicit FolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      const bool busy = errno == EWOULDBLOCK || errno == EINTR;
      if (!busy || std::chrono::steady_clock::now() >= deadline) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

// The file a write goes to: a settings file reached through symbolic links is written where
// they point, so the links stay, also when nothing is there yet (a dangling link). Links in
// a loop give a link, which the write then cannot read.
std::string WriteTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {  // the kernel's own limit
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(current, error).string();
    if (error || target.empty()) break;
    current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
  }
  return current;
}

// Ends a last line that has no line end yet; a lone CR there becomes a CR LF. A text that
// holds nothing but a byte-order mark has no line to end.
void EndLastLine(std::string& text, std::string_view eol) {
  if (text.empty() || text == ByteOrderMark || text.back() == '\n') return;
  text.append(text.back() == '\r' ? std::string_view("\n") : eol);
}

}  // namespace

SettingsWriteError::SettingsWriteError(const std::string& path)
    : std::runtime_error(path + " に書き込めません") {}

SettingsReadError::SettingsReadError(const std::string& path)
    : std::runtime_error(path + " を読み込めません") {}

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
  const Place place = Locate(text, section, key);
  if (!place.entry) return false;
  std::string_view k;
  std::string_view v;
  EntryOf(place.entry->text, k, v);
  value.assign(v);
  return true;
}

std::string WithIniEntry(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
  Line first;
  const bool crlf = LineWalk(text).Next(first) &&
                    text.substr(first.begin, first.end - first.begin).ends_with("\r\n");
  const std::string_view eol = crlf ? std::string_view("\r\n") : std::string_view("\n");
  const Place place = Locate(text, section, key);

  std::string out;
  out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
  const auto append_entry = [&] { out.append(key).append("=").append(value); };
  if (place.entry) {
    const Line& line = *place.entry;
    out.append(text.substr(0, line.begin));
    append_entry();
    out.append(text.substr(line.begin + line.text.size()));  // its own line end and the rest
    return out;
  }
  if (place.section) {
    const Line& after = place.insert_after;
    out.append(text.substr(0, after.end));
    if (after.end == text.size()) EndLastLine(out, eol);
    append_entry();
    out.append(eol).append(text.substr(after.end));
    return out;
  }
  out.append(text);
  EndLastLine(out, eol);
  out.append("[").append(section).append("]").append(eol);
  append_entry();
  out.append(eol);
  return out;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view default_value) const {
  std::string text;
  const FileRead read = ReadOrdinaryFile(path_, SettingsFileCap, text);
  if (read == FileRead::Refused && unreadable_ == Unreadable::Raises) {
    throw SettingsReadError(path_);
  }
  std::string value;
  if (read == FileRead::Done && FindIniEntry(text, section, key, value)) return value;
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

  // What is there and cannot be read in full (not an ordinary file, over the limit) must not
  // be replaced by a file that holds little more than this one entry.
  std::string text;
  if (ReadOrdinaryFile(target, SettingsFileCap, text) == FileRead::Refused ||
      !ReplaceFile(target, WithIniEntry(text, section, key, value), lock)) {
    throw SettingsWriteError(path_);
  }
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

}  // namespace qorvinta
