#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace qorvinta {

// How names are written: the code page their characters are in, whether '\\' and ':'
// separate folders (Windows) or '/' does (POSIX), and whether a full stop that begins a name
// marks a hidden file (POSIX) rather than an extension.
struct NameSyntax {
  CodePage code_page = SystemCodePage;
  bool windows_separators = false;
  bool hidden_dot_files = true;
};

// Names as this system writes them: UTF-8, '/' between folders.
inline constexpr NameSyntax SystemNameSyntax{};

// The extension of a name: from its last full stop on, full stop included, when no folder
// separator comes after that full stop; otherwise empty. With hidden_dot_files, a full stop
// that begins the last path component is part of the name: ".profile" has no extension,
// ".notes.txt" has ".txt".
std::string_view ExtractFileExt(std::string_view name, NameSyntax syntax = SystemNameSyntax);

// The name with its extension replaced by extension (which brings its own full stop), or with
// extension appended when it has none. Never cut: a name too long for the file system is
// refused by the rename, not shortened into another name.
std::string ChangeFileExt(std::string_view name, std::string_view extension,
                          NameSyntax syntax = SystemNameSyntax);

}  // namespace qorvinta
