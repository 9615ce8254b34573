#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qorvinta {

// The text of a private-profile (INI) file: sections and keys match without regard to ASCII
// case, values are at most 255 bytes, and an edit keeps every line it does not change, a UTF-8
// byte-order mark included. Pure text in, text out; TIniFile reads and writes the file.

// Reads a stored integer's text as ReadInteger does; false when the text is no number.
bool ParseIniInteger(std::string_view text, std::int32_t& value);

// The INI text with the entry set: the pure part of WriteString. Costs one pass over the text
// and one output string.
std::string WithIniEntry(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);

// The value of an entry in an INI text, or false when it is not there.
bool FindIniEntry(std::string_view text, std::string_view section, std::string_view key,
                  std::string& value);

}  // namespace qorvinta
