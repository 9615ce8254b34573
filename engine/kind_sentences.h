#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/file_type_table.h"

namespace qorvinta {

// The sentence for a file that could not be read.
inline constexpr std::string_view UnreadableKindSentence =
    "このファイルは実行中のため判別不能です。";

// The sentence of every kind of the table, "これは" + phrase + "ファイルです。" (-1 has its own),
// built at compile time into NUL-terminated texts that live as long as the program (a C
// caller may keep the pointer).
struct SentenceText {
  char text[96];
};

inline constexpr std::array<SentenceText, KindTable.size()> KindSentences = [] {
  constexpr std::string_view head = "これは";
  constexpr std::string_view tail = "ファイルです。";
  std::array<SentenceText, KindTable.size()> built{};
  for (std::size_t i = 0; i < KindTable.size(); ++i) {
    std::size_t at = 0;
    const auto append = [&](std::string_view part) {
      for (const char c : part) built[i].text[at++] = c;
    };
    if (KindTable[i].code == KindUnreadable) {
      append(UnreadableKindSentence);
      continue;
    }
    for (const std::string_view part : {head, KindTable[i].phrase, tail}) append(part);
  }
  return built;
}();

// The sentence of a kind, or null for a code that is no kind.
inline constexpr const char* SentenceForKind(KindCode kind) {
  const KindRow* row = FindKind(kind);
  return row ? KindSentences[static_cast<std::size_t>(row - KindTable.data())].text : nullptr;
}

// The result-box sentence for a kind: "これは" + phrase + "ファイルです。" for a kind of the
// table, the unreadable sentence for -1, and the empty text for no kind or any other code.
inline constexpr std::string_view IdentifySentence(std::optional<KindCode> kind) {
  if (!kind) return {};
  const char* sentence = SentenceForKind(*kind);
  return sentence ? std::string_view(sentence) : std::string_view{};
}

}  // namespace qorvinta
