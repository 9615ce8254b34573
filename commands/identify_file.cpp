#include "commands/identify_file.h"

#include "commands/classify_file.h"
#include "engine/kind_sentences.h"

namespace qorvinta {

std::string_view IdentifySentence(std::optional<KindCode> kind) {
  if (!kind) return {};
  const char* sentence = SentenceForKind(*kind);
  return sentence ? std::string_view(sentence) : std::string_view{};
}

void IdentifyFile(const std::string& name, UserInterface& ui, FileReader& files,
                  KindReading& reading) {
  ui.SetResultText(IdentifySentence(ClassifyFile(name, ui, files, reading)));
}

}  // namespace qorvinta
