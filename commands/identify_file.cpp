#include "commands/identify_file.h"

#include <array>

#include "engine/classify_file.h"

namespace qorvinta {

namespace {

// Built once: the sentence of every kind of the table, in table order.
const std::array<std::string, KindTable.size()>& Sentences() {
  static const auto sentences = [] {
    std::array<std::string, KindTable.size()> built;
    for (std::size_t i = 0; i < KindTable.size(); ++i) {
      built[i] = std::string("これは").append(KindTable[i].phrase).append("ファイルです。");
    }
    return built;
  }();
  return sentences;
}

}  // namespace

std::string_view IdentifySentence(std::optional<KindCode> kind) {
  if (!kind) return {};
  if (*kind == KindUnreadable) return UnreadableSentence;
  const KindInfo* info = FindKind(*kind);
  if (info == nullptr) return {};
  return Sentences()[static_cast<std::size_t>(info - KindTable.data())];
}

void IdentifyFile(const std::string& name, UserInterface& ui, FileReader& files,
                  KindReading& reading) {
  ui.SetResultText(IdentifySentence(ClassifyFile(name, ui, files, reading)));
}

}  // namespace qorvinta
