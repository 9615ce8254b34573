#pragma once

#include <string>
#include <string_view>

namespace qorvinta {

// Appends text as a JSON string (RFC 8259), quotes included: control characters, '"' and '\\'
// escaped, every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

// Appends the bytes in base64 (RFC 4648, with padding).
void AppendBase64(std::string& out, std::string_view bytes);

}  // namespace qorvinta
