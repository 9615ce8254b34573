#pragma once

#include <QString>
#include <string_view>

namespace qorvinta {

// The program's own texts (captions, messages, sentences) as the windows show them. They are
// UTF-8 by construction; file names, which need not be, go through FileNameToText instead.
inline QString UiText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace qorvinta
