/*
 * Gathers the usage, the options and one aligned row per kind into a single string, then hands it
 * to one Write.
 */
#include "cli/help_text.h"

#include <string>

#include "cli/report.h"
#include "engine/file_type_table.h"
#include "engine/kind_sentences.h"

namespace qorvinta {

void PrintHelp(std::FILE* out, const Messages& messages) {
  std::string text(messages.usage);
  text += messages.help_intro;
  text += messages.help_options;
  text += messages.help_kinds_heading;
  for (const KindRow& kind : KindTable) {
    // Fits any 32-bit int: at most 11 characters, four spaces and the terminating NUL.
    char code[16];
    std::snprintf(code, sizeof code, "  %4d  ", kind.code);
    text += code;
    text += kind.label;
    // Pads to 11 columns: a 4-byte label gets 7 spaces, one of 11 or more gets a single space, as
    // the unsigned subtraction would wrap.
    text.append(kind.label.size() < 11 ? 11 - kind.label.size() : 1, ' ');
    text += kind.mime;
    text.append(kind.mime.size() < 34 ? 34 - kind.mime.size() : 1, ' ');
    text += kind.code == KindUnreadable ? messages.help_unreadable : IdentifySentence(kind.code);
    text += '\n';
  }
  text += messages.help_closing;
  Write(out, text);
}

}  // namespace qorvinta
