#pragma once

#include <string>

namespace qorvinta {

inline constexpr unsigned ofReadOnly = 1u << 0;
inline constexpr unsigned ofOverwritePrompt = 1u << 1;
inline constexpr unsigned ofHideReadOnly = 1u << 2;

// The file-open dialog's settings, kept from one use to the next. Filter is
// "description|pattern"; "*.*" means every file.
struct TOpenDialog {
  std::string Filter;
  unsigned Options = 0;
  std::string InitialDir;  // empty: the platform chooses
  std::string FileName;    // the last confirmed choice, full path; the next starting name
};

}  // namespace qorvinta
