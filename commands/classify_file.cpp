#include "commands/classify_file.h"

#include "engine/read_kind.h"

namespace qorvinta {

std::string LastFileName;
KindCode LastKind = 0;

namespace {

class Immediate final : public KindReading {
 public:
  std::optional<KindCode> Read(FileReader& files, const std::string& name) override {
    return ReadKind(files, name);
  }
};

}  // namespace

KindReading& ImmediateReading() {
  static Immediate reading;
  return reading;
}

std::optional<KindCode> ClassifyFile(const std::string& name, UserInterface& ui, FileReader& files,
                                     KindReading& reading) {
  if (name.empty()) {
    ui.MessageBox(EmptyNameWarning, WarningCaption, MB_ICONEXCLAMATION | MB_OK);
    return std::nullopt;
  }
  if (!files.IsRegularFile(name)) {
    ui.MessageBox(MissingFileWarning, WarningCaption, MB_ICONEXCLAMATION | MB_OK);
    return std::nullopt;
  }
  if (name == LastFileName && LastKind > KindUnreadable) return LastKind;

  ui.SetBusyCursor();
  LastFileName = name;
  const std::optional<KindCode> kind = reading.Read(files, name);
  LastKind = kind.value_or(KindUnreadable);
  ui.RestoreCursor();
  // Swapped for a device or another file after the existence test: the open found no file
  // under the name, and nothing was read from what it denoted.
  if (kind == KindUnreadable && files.OpenFoundNoFile()) {
    ui.MessageBox(MissingFileWarning, WarningCaption, MB_ICONEXCLAMATION | MB_OK);
    return std::nullopt;
  }
  return kind;
}

}  // namespace qorvinta
