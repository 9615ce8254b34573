/*
 * Reads JSON text into a tree of Json values by recursive descent, and separately decodes base64.
 * Parse starts Value, which looks at the next character and hands over to the reader for that kind
 * of value; the object and array readers call Value again for what they contain. The readers share
 * one cursor and one depth count. A failure is a nullopt passed straight up to Parse; the cursor
 * is not moved back, so a reader that failed cannot be retried in the same parser.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qorvinta::testing {

// A JSON value (RFC 8259), as a strict parser reads it back.
struct Json {
  using Array = std::vector<Json>;
  using Object = std::map<std::string, Json>;
  // A default-made Json is null, as nullptr_t is the first alternative. Integers and fractions
  // alike are kept as double.
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value;

  bool IsObject() const { return std::holds_alternative<Object>(value); }
  // Throws std::bad_variant_access when the value is no object. String and Number go through here,
  // so check IsObject first if the shape is in doubt.
  const Object& object() const { return std::get<Object>(value); }
  // The member's string, or nullopt when there is no such member or it is no string.
  std::optional<std::string> String(const std::string& key) const {
    const auto it = object().find(key);
    if (it == object().end() || !std::holds_alternative<std::string>(it->second.value)) {
      return std::nullopt;
    }
    return std::get<std::string>(it->second.value);
  }
  // Nullopt for a missing member and for one of another type: {"n":"5"} has no Number("n").
  std::optional<double> Number(const std::string& key) const {
    const auto it = object().find(key);
    if (it == object().end() || !std::holds_alternative<double>(it->second.value)) {
      return std::nullopt;
    }
    return std::get<double>(it->second.value);
  }
};

// Parses one JSON text; nullopt unless the whole text is valid JSON in well-formed UTF-8.
class JsonParser {
 public:
  static std::optional<Json> Parse(std::string_view text) {
    JsonParser parser(text);
    std::optional<Json> value = parser.Value();
    parser.Space();
    // A value followed by anything but white space fails here: in "true x" the cursor stops at the
    // x, short of the end.
    if (!value || parser.at_ != text.size()) return std::nullopt;
    return value;
  }

 private:
  explicit JsonParser(std::string_view text) : text_(text) {}

  bool More() const { return at_ < text_.size(); }
  // The '\0' at the end of the text matches no character of the grammar, so the digit and space
  // loops stop there without a bounds test of their own.
  char Peek() const { return More() ? text_[at_] : '\0'; }
  void Space() {
    while (More() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at_;
  }
  // Moves the cursor only on a full match. Near the end substr gives a shorter piece, which
  // compares unequal, so a cut-off word such as "tru" is refused.
  bool Take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  std::optional<Json> Value() {
    // Bounds the recursion, and so the stack. The outermost value has depth 1 and scalars count
    // too: 64 nested arrays pass if the innermost is empty, but a number inside it would be the
    // 65th level. Leaving without the decrement does no harm, as the whole parse fails.
    if (++depth_ > 64) return std::nullopt;
    Space();
    std::optional<Json> result;
    const char c = Peek();
    if (c == '{') {
      result = ObjectValue();
    } else if (c == '[') {
      result = ArrayValue();
    } else if (c == '"') {
      if (std::optional<std::string> s = StringValue()) result = Json{std::move(*s)};
    } else if (Take("true")) {
      result = Json{true};
    } else if (Take("false")) {
      result = Json{false};
    } else if (Take("null")) {
      result = Json{nullptr};
    } else {
      // Whatever is left must be a number; a stray character, or the end of the text, fails in
      // there.
      result = NumberValue();
    }
    --depth_;
    return result;
  }

  std::optional<Json> ObjectValue() {
    ++at_;
    Json::Object members;
    Space();
    if (Peek() == '}') {
      ++at_;
      return Json{std::move(members)};
    }
    for (;;) {
      Space();
      // A key is required after each comma, so {"a":1,} is refused at its closing brace.
      if (Peek() != '"') return std::nullopt;
      std::optional<std::string> key = StringValue();
      Space();
      if (!key || !Take(":")) return std::nullopt;
      std::optional<Json> value = Value();
      // A repeated key fails the parse rather than letting one of the two values win silently.
      if (!value || members.count(*key) != 0) return std::nullopt;
      members.emplace(std::move(*key), std::move(*value));
      Space();
      if (Take("}")) return Json{std::move(members)};
      if (!Take(",")) return std::nullopt;
    }
  }

  std::optional<Json> ArrayValue() {
    ++at_;
    Json::Array items;
    Space();
    if (Take("]")) return Json{std::move(items)};
    for (;;) {
      // After a comma a value must follow: in [1,] Value meets the bracket and fails.
      std::optional<Json> value = Value();
      if (!value) return std::nullopt;
      items.push_back(std::move(*value));
      Space();
      if (Take("]")) return Json{std::move(items)};
      if (!Take(",")) return std::nullopt;
    }
  }

  std::optional<Json> NumberValue() {
    const std::size_t start = at_;
    Take("-");
    // A leading zero stands alone. For "01" this reads 0 and leaves the 1, which the caller then
    // refuses as trailing text.
    if (Take("0")) {
    } else if (Peek() >= '1' && Peek() <= '9') {
      while (Peek() >= '0' && Peek() <= '9') ++at_;
    } else {
      return std::nullopt;
    }
    if (Take(".")) {
      if (!(Peek() >= '0' && Peek() <= '9')) return std::nullopt;
      while (Peek() >= '0' && Peek() <= '9') ++at_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      if (!(Peek() >= '0' && Peek() <= '9')) return std::nullopt;
      while (Peek() >= '0' && Peek() <= '9') ++at_;
    }
    return Json{std::stod(std::string(text_.substr(start, at_ - start)))};
  }

  // Encodes one code point in the shortest form: 0xE9 becomes C3 A9, from 0xC0 | 3 and 0x80 |
  // 0x29. The callers have already ruled out surrogates.
  static void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::optional<std::uint32_t> Hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  }

  // One well-formed UTF-8 character, decoded; nullopt for any ill-formed sequence.
  std::optional<std::uint32_t> Utf8Character() {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[at_ + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t cp = 0;
    if (lead < 0x80) {
      // ASCII is its own code point and needs no further bytes.
      ++at_;
      return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
    } else {
      return std::nullopt;
    }
    // Must come before the loop, which would otherwise read past the end when the text stops in
    // mid-character.
    if (at_ + length > text_.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
      if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
      cp = cp << 6 | (byte(i) & 0x3F);
    }
    // Smallest code point that needs each length, indexed by length. E0 80 80 decodes to 0, below
    // 0x800, and is refused as overlong; ED A0 80 gives the surrogate 0xD800 and is refused too.
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return std::nullopt;
    }
    at_ += length;
    return cp;
  }

  std::optional<std::string> StringValue() {
    ++at_;  // the opening quote
    std::string out;
    for (;;) {
      if (!More()) return std::nullopt;
      const auto c = static_cast<unsigned char>(Peek());
      if (c == '"') {
        ++at_;
        return out;
      }
      // Control characters must be written as escapes; a raw newline inside a string fails.
      if (c < 0x20) return std::nullopt;
      if (c != '\\') {
        // Decoding and encoding again gives back the same bytes; the detour is there to refuse
        // ill-formed UTF-8.
        const std::optional<std::uint32_t> cp = Utf8Character();
        if (!cp) return std::nullopt;
        AppendUtf8(out, *cp);
        continue;
      }
      ++at_;
      const char e = Peek();
      ++at_;
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::optional<std::uint32_t> cp = Hex4();
          if (!cp) return std::nullopt;
          if (*cp >= 0xD800 && *cp <= 0xDBFF) {
            if (!Take("\\u")) return std::nullopt;
            const std::optional<std::uint32_t> low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          } else if (*cp >= 0xDC00 && *cp <= 0xDFFF) {
            // A low surrogate with no high one before it stands for no character.
            return std::nullopt;
          }
          AppendUtf8(out, *cp);
          break;
        }
        default:
          return std::nullopt;
      }
    }
  }

  // Only a view: the caller's text must outlive the parser. The Json values hold copies and do not
  // depend on it.
  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

// Decodes base64 with padding (RFC 4648); nullopt for anything else.
inline std::optional<std::string> DecodeBase64(std::string_view text) {
  // Whole groups of four keep text[i + j] in range below. Empty text passes and decodes to an
  // empty string.
  if (text.size() % 4 != 0) return std::nullopt;
  const auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    for (int j = 0; j < 4; ++j) {
      // An '=' is accepted only in the last two places of the last group; elsewhere value() gives
      // -1 and the decoding fails.
      const bool pad = text[i + j] == '=' && i + 4 == text.size() && j >= 2;
      v[j] = pad ? 0 : value(text[i + j]);
      if (v[j] < 0) return std::nullopt;
    }
    // Four 6-bit values make 24 bits, that is three bytes. "TQ==" gives 19 << 18 | 16 << 12, whose
    // top byte is 77, 'M'; the two '=' hold back the other bytes.
    const std::uint32_t group =
        static_cast<std::uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
    out += static_cast<char>(group >> 16);
    if (text[i + 2] != '=') out += static_cast<char>(group >> 8 & 0xFF);
    if (text[i + 3] != '=') out += static_cast<char>(group & 0xFF);
  }
  return out;
}

}  // namespace qorvinta::testing
