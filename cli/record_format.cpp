/*
 * Builds the text of one record and appends it to the caller's string, without the line feed or
 * NUL that ends it. AppendRecord chooses the form: JSON has its own path with the fields in a
 * fixed order, while the line forms put a single value beside the name. Error records share the
 * JSON name part, so both kinds of JSON record name a file in the same way.
 */
#include "cli/record_format.h"

#include <charconv>

#include "cli/json_text.h"
#include "cli/report.h"
#include "engine/kind_sentences.h"
#include "platform/utf8_text.h"

namespace qorvinta {

namespace {

void AppendNumber(std::string& out, int value) {
  // The longest 32-bit int, -2147483648, takes 11 characters, so to_chars has room for every value
  // and ec needs no test.
  char digits[12];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// "name" and, for a name that is not UTF-8, its exact bytes in "name_base64".
void AppendJsonName(std::string& out, std::string_view name) {
  // The object is left open: the caller adds its own fields and the closing brace.
  out += "{\"name\":";
  AppendJsonString(out, name);
  // The string above has U+FFFD in place of the bad bytes, so only the base64 leads back to the
  // file.
  if (!IsWellFormedUtf8(name)) {
    out += ",\"name_base64\":\"";
    AppendBase64(out, name);
    out += '"';
  }
}

void AppendJsonRecord(std::string& out, std::string_view name, KindCode kind,
                      const MimeGuess* guess) {
  AppendJsonName(out, name);
  out += ",\"kind\":";
  AppendNumber(out, kind);
  out += ",\"label\":";
  AppendJsonString(out, LabelForKind(kind));
  out += ",\"mime\":";
  AppendJsonString(out, MimeTypeForKind(kind));
  out += ",\"extension\":";
  AppendJsonString(out, ExtensionForKind(kind));
  out += ",\"sentence\":";
  AppendJsonString(out, IdentifySentence(kind));
  if (guess != nullptr) {
    out += ",\"guess\":{\"mime\":";
    AppendJsonString(out, guess->mime);
    out += ",\"description\":";
    AppendJsonString(out, guess->description);
    out += '}';
  }
  out += '}';
}

void AppendName(std::string& out, std::string_view name, NameShown shown) {
  if (shown == NameShown::Escaped) {
    AppendEscapedName(out, name);
  } else {
    out.append(name);
  }
}

}  // namespace

void AppendRecord(std::string& out, OutputForm form, bool brief, std::string_view name,
                  KindCode kind, NameShown shown, const MimeGuess* guess) {
  switch (form) {
    case OutputForm::JsonLines:
      // brief and shown have no effect on this form.
      AppendJsonRecord(out, name, kind, guess);
      return;
    case OutputForm::Kind:
      // With the code first, a reader can split at the first tab even when a name written as it is
      // holds tabs.
      AppendNumber(out, kind);
      if (!brief) {
        out += '\t';
        AppendName(out, name, shown);
      }
      return;
    case OutputForm::Sentence:
    case OutputForm::Label:
    case OutputForm::MimeType:
      break;
  }
  if (!brief) {
    AppendName(out, name, shown);
    out += ": ";
  }
  if (form == OutputForm::Label) {
    out.append(LabelForKind(kind));
  } else if (form == OutputForm::MimeType) {
    // A guess replaces the table's type; the conversion gives both arms one type without copying
    // the text.
    out.append(guess != nullptr ? std::string_view(guess->mime) : MimeTypeForKind(kind));
  } else {
    out.append(IdentifySentence(kind));
    // Without the database's descriptions (no GIO) there is nothing to add.
    if (guess != nullptr && !guess->description.empty()) {
      out.append(" (").append(guess->description).append(")");
    }
  }
}

void AppendJsonErrorRecord(std::string& out, std::string_view name, NameStatus status) {
  AppendJsonName(out, name);
  out += ",\"error\":";
  AppendJsonString(out, NameStatusWord(status));
  out += '}';
}

}  // namespace qorvinta
