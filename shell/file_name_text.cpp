#include "shell/file_name_text.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringList>
#include <optional>

namespace qorvinta {

namespace {

constexpr char16_t EscapeBase = 0xDC00;

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at name[at] and its code point, or 0 when the bytes
// there start none (overlong forms, encoded surrogates and values past U+10FFFF included).
std::size_t ValidSequence(std::string_view name, std::size_t at, char32_t& code) {
  const auto lead = static_cast<unsigned char>(name[at]);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (name.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(name[at + i]);
    if (!IsContinuation(b)) return 0;
    code = (code << 6) | (b & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The one entry of the folder that Qt's decoding shows as shown, if there is exactly one.
std::optional<std::string> EntryShownAs(const std::string& folder, const QString& shown) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  bool ambiguous = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (QFile::decodeName(entry->d_name) != shown) continue;
    ambiguous = found.has_value();
    found = entry->d_name;
    if (ambiguous) break;
  }
  ::closedir(dir);
  if (ambiguous) return std::nullopt;
  return found;
}

}  // namespace

QString FileNameToText(std::string_view name) {
  QString text;
  text.reserve(static_cast<qsizetype>(name.size()));
  for (std::size_t i = 0; i < name.size();) {
    char32_t code = 0;
    const std::size_t length = ValidSequence(name, i, code);
    if (length == 0) {
      text.append(QChar(static_cast<char16_t>(EscapeBase + static_cast<unsigned char>(name[i]))));
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      text.append(QChar(QChar::highSurrogate(code)));
      text.append(QChar(QChar::lowSurrogate(code)));
    } else {
      text.append(QChar(static_cast<char16_t>(code)));
    }
    i += length;
  }
  return text;
}

std::string FileNameFromText(const QString& text) {
  std::string name;
  name.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    if (unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF) {
      name.push_back(static_cast<char>(unit - EscapeBase));
    } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
               QChar::isLowSurrogate(text[i + 1].unicode())) {
      AppendUtf8(name, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
      ++i;
    } else if (QChar::isSurrogate(unit)) {
      AppendUtf8(name, 0xFFFD);  // a stray surrogate no byte maps to: never a real name
    } else {
      AppendUtf8(name, unit);
    }
  }
  return name;
}

std::string FileNameFromDialogText(const QString& path) {
  const std::string direct = FileNameFromText(path);
  if (Exists(direct)) return direct;
  const QStringList parts = path.split(QLatin1Char('/'));
  std::string resolved;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) resolved.push_back('/');
    std::string part = FileNameFromText(parts[i]);
    if (!part.empty() && !Exists(resolved + part)) {
      if (const auto entry = EntryShownAs(resolved, parts[i])) part = *entry;
    }
    resolved += part;
  }
  return resolved;
}

}  // namespace qorvinta
