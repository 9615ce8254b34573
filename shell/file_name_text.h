#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace qorvinta {

// File names are bytes; the windows show text. These two map one onto the other without
// loss: valid UTF-8 becomes its characters, and every byte that is not part of valid UTF-8
// becomes a lone surrogate U+DC80 to U+DCFF (as Python's "surrogateescape" does), which maps
// back to that byte. FileNameFromText(FileNameToText(b)) == b for all bytes b.
QString FileNameToText(std::string_view name);
std::string FileNameFromText(const QString& text);

}  // namespace qorvinta
