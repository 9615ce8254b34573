// The name operations on arbitrary byte names, in UTF-8 and in Shift-JIS with Windows
// separators: the folder part never changes and a character is never split.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/name_operations.h"
#include "platform/code_page.h"

using namespace qorvinta;

namespace {

// True when `at` falls between two characters of the text.
bool IsBoundary(std::string_view text, std::size_t at, CodePage code_page) {
  std::size_t i = 0;
  while (i < at) i += CharacterLength(text, i, code_page);
  return i == at;
}

// Length of the folder part: through the last separator character.
std::size_t FolderLength(std::string_view name, NameSyntax syntax) {
  std::size_t folder = 0;
  for (std::size_t i = 0; i < name.size(); i += CharacterLength(name, i, syntax.code_page)) {
    const char c = name[i];
    if (syntax.windows_separators ? (c == '\\' || c == ':') : c == '/') folder = i + 1;
  }
  return folder;
}

void Check(std::string_view name, NameSyntax syntax) {
  const std::string_view ext = ExtractFileExt(name, syntax);
  if (!name.ends_with(ext)) std::abort();
  if (!ext.empty() && ext[0] != '.') std::abort();
  if (!IsBoundary(name, name.size() - ext.size(), syntax.code_page)) std::abort();
  if (name.size() - ext.size() < FolderLength(name, syntax)) std::abort();

  const std::string changed = ChangeFileExt(name, ".doc", syntax);
  if (changed != std::string(name.substr(0, name.size() - ext.size())) + ".doc") std::abort();
  const std::size_t folder = FolderLength(name, syntax);
  if (folder <= changed.size() && changed.compare(0, folder, name.substr(0, folder)) != 0) {
    std::abort();
  }
  if (!IsBoundary(changed, changed.size(), syntax.code_page)) std::abort();

  const std::string_view cut = CutToBytes(name, 100, syntax.code_page);
  if (cut.size() > 100 || !name.starts_with(cut) ||
      !IsBoundary(name, cut.size(), syntax.code_page)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  Check(name, NameSyntax{CodePage::Utf8, false});
  Check(name, NameSyntax{CodePage::ShiftJis, true, false});
  return 0;
}
