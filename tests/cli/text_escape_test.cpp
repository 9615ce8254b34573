// Each byte that must be escaped, and each that must not, placed at every position of texts
// long enough for several wide steps: what AppendEscaped makes of it is what a byte-by-byte
// reading makes of it.

#include "cli/text_escape.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qorvinta {
namespace {

// Marks each piece with its kind and its bytes, so that a piece taken too early, too late or
// of the wrong length shows.
void MarkPiece(std::string& out, Unwritable what, std::string_view piece) {
  out += '<';
  out += static_cast<char>('0' + static_cast<int>(what));
  out += piece;
  out += '>';
}

struct Piece {
  std::string_view bytes;
  std::string_view marked;  // what AppendEscaped makes of it; the bytes themselves if empty
};

const Piece Pieces[] = {
    {"\n", "<0\n>"},
    {"\r", "<1\r>"},
    {"\t", "<2\t>"},
    {"\\", "<3\\>"},
    {"\"", "<4\">"},
    {"\x1f", "<5\x1f>"},
    {"\x7f", "<5\x7f>"},
    {"\x01", "<5\x01>"},
    {"\xc2\x9b", "<6\xc2\x9b>"},
    {"\xe9", "<7\xe9>"},
    {"\xff", "<7\xff>"},
    {" ", ""},
    {"~", ""},
    {"\xc3\xa9", ""},          // é
    {"\xe3\x81\x82", ""},      // あ
    {"\xf0\x9f\x98\x80", ""},  // a character outside the first plane
};

TEST(AppendEscaped, EachPieceAtEveryPositionOfALongText) {
  for (const Piece& piece : Pieces) {
    const std::string marked(piece.marked.empty() ? piece.bytes : piece.marked);
    for (std::size_t before = 0; before <= 40; ++before) {
      for (const std::size_t after :
           {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{33}}) {
        const std::string left(before, 'a');
        const std::string right(after, 'z');
        std::string out = "kept:";
        AppendEscaped(out, left + std::string(piece.bytes) + right, MarkPiece);
        EXPECT_EQ(out, "kept:" + left + marked + right)
            << "piece " << static_cast<int>(static_cast<unsigned char>(piece.bytes[0])) << " after "
            << before << " bytes, " << after << " after it";
      }
    }
  }
}

TEST(AppendEscaped, PlainTextsOfEveryLengthAreCopied) {
  std::string text;
  for (std::size_t n = 0; n <= 70; ++n) {
    std::string out;
    AppendEscaped(out, text, MarkPiece);
    EXPECT_EQ(out, text);
    text += static_cast<char>(' ' + n % 90);
    if (text.back() == '\\' || text.back() == '"') text.back() = '-';
  }
}

}  // namespace
}  // namespace qorvinta
