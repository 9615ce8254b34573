/*
 * Hands ClassifyFile's result straight to IdentifySentence, nullopt included, so the result box is
 * set even without a kind.
 */
#include "commands/identify_file.h"

#include "commands/classify_file.h"
#include "engine/kind_sentences.h"

namespace qorvinta {

void IdentifyFile(const std::string& name, UserInterface& ui, FileReader& files,
                  KindReading& reading) {
  ui.SetResultText(IdentifySentence(ClassifyFile(name, ui, files, reading)));
}

}  // namespace qorvinta
