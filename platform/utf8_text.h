#pragma once

#include <cstddef>
#include <string_view>

namespace qorvinta {

// Length of the well-formed UTF-8 sequence that starts at text[at] (1 to 4), or 0 when the
// byte there starts none: a stray continuation byte, an overlong form, a surrogate, a code
// point above U+10FFFF or a sequence cut short.
std::size_t WellFormedUtf8Length(std::string_view text, std::size_t at);

// True when every byte of text belongs to a well-formed UTF-8 sequence.
bool IsWellFormedUtf8(std::string_view text);

}  // namespace qorvinta
