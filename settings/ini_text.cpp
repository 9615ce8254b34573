#include "settings/ini_text.h"

#include <charconv>
#include <climits>
#include <optional>

#include "platform/code_page.h"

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
      inside = EqualIgnoringAsciiCase(*name, section);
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
      if (EqualIgnoringAsciiCase(k, key)) {
        place.entry = line;
        return place;
      }
    }
  }
  return place;
}

// Ends a last line that has no line end yet; a lone CR there becomes a CR LF. A text that
// holds nothing but a byte-order mark has no line to end.
void EndLastLine(std::string& text, std::string_view eol) {
  if (text.empty() || text == ByteOrderMark || text.back() == '\n') return;
  text.append(text.back() == '\r' ? std::string_view("\n") : eol);
}

}  // namespace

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

}  // namespace qorvinta
