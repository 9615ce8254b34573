/*
 * Classifies a file, compares its extension with the one for its kind, and renames it if the user
 * says yes. Kinds that are not to be renamed leave through the switch, so the code after it works
 * only with a kind whose extension is to be applied.
 */
#include "commands/correct_extension.h"

#include <optional>

#include "commands/classify_file.h"
#include "engine/name_operations.h"
#include "platform/file_operations.h"

namespace qorvinta {

std::string ChangeExtensionQuestion(std::string_view extension) {
  return std::string("拡張子を ").append(extension).append(" に変更しますか。");
}

std::string ExtensionChanged(std::string_view extension) {
  return std::string("拡張子を ").append(extension).append("に変更しました。");
}

std::string ExtensionNotChanged(std::string_view extension) {
  return std::string(extension).append("の拡張子がついたファイルがあるので変更できません！");
}

void CorrectExtension(const std::string& name, UserInterface& ui, FileReader& files,
                      KindReading& reading) {
  const std::optional<KindCode> kind = ClassifyFile(name, ui, files, reading);
  if (!kind) return;

  switch (*kind) {
    case KindUnreadable:
      ui.SetResultText(UnreadableNotChanged);
      return;
    case KindOther:
      ui.SetResultText(OtherNotChanged);
      return;
    case KindOfRow(RupoRow):
      ui.SetResultText(RupoNotChanged);
      return;
    default:
      break;
  }

  const std::string_view extension = ExtensionForKind(*kind);
  const std::string dotted = std::string(".").append(extension);
  // ExtractFileExt keeps the full stop, hence the comparison with dotted. Case is ignored: for the
  // extension txt, a name ending in .TXT already counts as right.
  if (EqualIgnoringAsciiCase(ExtractFileExt(name), dotted)) {
    ui.SetResultText(ExtensionAlreadyRight);
    return;
  }
  if (ui.MessageBox(ChangeExtensionQuestion(extension), ChangeExtensionCaption,
                    MB_ICONQUESTION | MB_YESNO) != IDYES) {
    return;
  }
  // The classifier's memory keeps the old name, so a later command on new_name reads the file
  // again.
  const std::string new_name = ChangeFileExt(name, dotted);
  ui.SetResultText(RenameWithoutReplacing(name, new_name) ? ExtensionChanged(extension)
                                                          : ExtensionNotChanged(extension));
}

}  // namespace qorvinta
