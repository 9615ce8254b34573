/*
 * Checks a name, then gives its kind from a one-entry memory or by reading the file.
 */
#include "engine/classify_file.h"

#include "engine/read_kind.h"

namespace qorvinta {

std::string LastFileName;
KindCode LastKind = 0;

std::optional<KindCode> ClassifyFile(const std::string& name, UserInterface& ui,
                                     FileReader& files) {
  if (name.empty()) {
    ui.MessageBox(EmptyNameWarning, WarningCaption, MB_ICONEXCLAMATION | MB_OK);
    return std::nullopt;
  }
  if (!files.IsRegularFile(name)) {
    ui.MessageBox(MissingFileWarning, WarningCaption, MB_ICONEXCLAMATION | MB_OK);
    return std::nullopt;
  }
  // A failed read is remembered too, but its kind is not above KindUnreadable, so the same name is
  // read again.
  if (name == LastFileName && LastKind > KindUnreadable) return LastKind;

  ui.SetBusyCursor();
  LastFileName = name;
  LastKind = ReadKind(files, name);
  ui.RestoreCursor();
  return LastKind;
}

}  // namespace qorvinta
