// The settings file on arbitrary contents: reading never crashes, and a write changes only
// its own entry: the value reads back, and every other line stays, in its order. A
// byte-order mark at the start belongs to no line and is kept.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_text.h"

using namespace qorvinta;

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::vector<std::string_view> Lines(std::string_view text) {
  if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(at, nl - at);
    if (line.ends_with('\r')) line.remove_suffix(1);  // the line end, not the content
    lines.push_back(line);
    at = nl + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::string_view Sections[] = {"Dir", "LOCATION", "Version", "New"};
  static constexpr std::string_view Keys[] = {"Dir", "top", "LEFT", "ver", "x"};
  const std::string_view section = Sections[data[0] % 4];
  const std::string_view key = Keys[(data[0] >> 2) % 5];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string before;
  FindIniEntry(text, section, key, before);
  std::int32_t number = 0;
  ParseIniInteger(text.substr(0, 40), number);

  const std::string value = "v" + std::to_string(size);
  const std::string after = WithIniEntry(text, section, key, value);
  std::string read_back;
  if (!FindIniEntry(after, section, key, read_back) || read_back != value) std::abort();
  if (text.starts_with(ByteOrderMark) != after.starts_with(ByteOrderMark)) std::abort();

  // The new lines are the old ones with one line replaced, one inserted, or two (a section
  // and its entry) inserted; everything around stays as it was.
  const std::vector<std::string_view> old_lines = Lines(text);
  const std::vector<std::string_view> new_lines = Lines(after);
  std::size_t d = 0;
  while (d < old_lines.size() && d < new_lines.size() && old_lines[d] == new_lines[d]) ++d;
  const std::size_t added = new_lines.size() - old_lines.size();
  if (new_lines.size() < old_lines.size() || added > 2) std::abort();
  const std::size_t skip_old = added == 0 ? 1 : 0;  // a replaced line
  for (std::size_t i = d + skip_old; i < old_lines.size(); ++i) {
    if (old_lines[i] != new_lines[i + added]) std::abort();
  }
  return 0;
}
