/*
 * Checks the Japanese sentence IdentifySentence gives for each kind code, and that a missing code,
 * or a number that is no kind, gives an empty one.
 */
#include "engine/kind_sentences.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <utility>

namespace qorvinta {
namespace {

TEST(IdentifySentence, EveryKindHasItsSentence) {
  const std::pair<std::optional<KindCode>, std::string_view> cases[] = {
      {0, "これはその他のファイルです。"},
      {1, "これはテキスト(TXT)ファイルです。"},
      {101, "これはWord Ver.6(DOC)のファイルです。"},
      {102, "これはExcel Ver.5(XLS)のファイルです。"},
      {103, "これは画像(BMP)ファイルです。"},
      {104, "これはルポのファイルです。"},
      {105, "これは実行(EXE)ファイルです。"},
      {106, "これは圧縮(LZH)ファイルです。"},
      {107, "これは画像(JPG)ファイルです。"},
      {108, "これは画像(GIF)ファイルです。"},
      {109, "これは画像(MKI)ファイルです。"},
      {110, "これは圧縮(ZIP)ファイルです。"},
      {111, "これは圧縮(CAB)ファイルです。"},
      {112, "これはWord 95/97/2000(DOC)のファイルです。"},
      {113, "これはExcel 95/97/2000(XLS)のファイルです。"},
      {-1, "このファイルは実行中のため判別不能です。"},
      {std::nullopt, ""},
      {2, ""},
      {100, ""},
      {114, ""},
      {-2, ""},
  };
  for (const auto& [kind, sentence] : cases) {
    // 9999 only labels the case without a kind in a failure message; it is not passed to
    // IdentifySentence.
    EXPECT_EQ(IdentifySentence(kind), sentence) << kind.value_or(9999);
  }
}

}  // namespace
}  // namespace qorvinta
