#include "cli/text_escape.h"

#include <array>
#include <bit>
#include <cstddef>
#include <optional>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "platform/utf8_text.h"

namespace qorvinta {

namespace {

std::optional<Unwritable> AsciiUnwritable(unsigned char byte) {
  switch (byte) {
    case '\n':
      return Unwritable::LineFeed;
    case '\r':
      return Unwritable::CarriageReturn;
    case '\t':
      return Unwritable::Tab;
    case '\\':
      return Unwritable::Backslash;
    case '"':
      return Unwritable::Quote;
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7F) return Unwritable::Control;
  return std::nullopt;
}

// Bytes that stand for themselves wherever they are: printable ASCII but for the two that
// need an escape. Most names are nothing else, and a run of them is skipped in one loop.
constexpr std::array<bool, 256> PlainBytes = [] {
  std::array<bool, 256> plain{};
  for (unsigned byte = 0x20; byte < 0x7F; ++byte) plain[byte] = byte != '\\' && byte != '"';
  return plain;
}();

// Where the first byte from i on that is not plain lies, or i when text[i] is not plain. Names
// are mostly plain: sixteen bytes are tested at a time where the processor can.
std::size_t SkipPlain(std::string_view text, std::size_t i) {
#if defined(__x86_64__)
  const __m128i below_space = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i quote = _mm_set1_epi8('"');
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    // Signed, 0x20 to 0x7F are above 0x1F; 0x80 and up are negative.
    const __m128i printable = _mm_cmpgt_epi8(bytes, below_space);
    const __m128i escaped =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, del),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmpeq_epi8(bytes, quote)));
    const auto plain =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(escaped, printable)));
    if (plain != 0xFFFF) return i + static_cast<std::size_t>(std::countr_one(plain));
  }
#endif
  while (i < text.size() && PlainBytes[static_cast<unsigned char>(text[i])]) ++i;
  return i;
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text, PieceEscape escape) {
  std::size_t copied = 0;  // the text before it is in out
  for (std::size_t i = SkipPlain(text, 0); i < text.size(); i = SkipPlain(text, i)) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    std::optional<Unwritable> what;
    if (byte < 0x80) {
      what = AsciiUnwritable(byte);
    } else {
      length = WellFormedUtf8Length(text, i);
      if (length == 0) {
        what = Unwritable::NotUtf8;
        length = 1;
      } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
        what = Unwritable::C1Control;
      }
    }
    if (what) {
      out.append(text.substr(copied, i - copied));
      escape(out, *what, text.substr(i, length));
      copied = i + length;
    }
    i += length;
  }
  out.append(text.substr(copied));
}

}  // namespace qorvinta
