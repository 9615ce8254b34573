/*
 * Finds an extension in one forward pass and swaps it by keeping what precedes it, so both
 * functions agree on where it starts.
 */
#include "engine/name_operations.h"

namespace qorvinta {

namespace {

bool IsFolderSeparator(char c, NameSyntax syntax) {
  return syntax.windows_separators ? (c == '\\' || c == ':') : c == '/';
}

}  // namespace

std::string_view ExtractFileExt(std::string_view name, NameSyntax syntax) {
  std::size_t dot = std::string_view::npos;
  std::size_t component = 0;  // where the last path component starts
  // Whole-character steps keep a Shift-JIS trail byte equal to '\\' from counting as a separator.
  for (std::size_t i = 0; i < name.size(); i += CharacterLength(name, i, syntax.code_page)) {
    if (IsFolderSeparator(name[i], syntax)) {
      dot = std::string_view::npos;
      component = i + 1;
    } else if (name[i] == '.' && !(syntax.hidden_dot_files && i == component)) {
      dot = i;
    }
  }
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

std::string ChangeFileExt(std::string_view name, std::string_view extension, NameSyntax syntax) {
  const std::string_view old_extension = ExtractFileExt(name, syntax);
  // "a.b.txt" keeps its first 7 - 4 = 3 bytes, "a.b".
  std::string changed(name.substr(0, name.size() - old_extension.size()));
  changed += extension;
  return changed;
}

}  // namespace qorvinta
