#pragma once

#include <string_view>

#include "engine/file_type_table.h"

namespace qorvinta {

// True when the name's extension disagrees with the kind found in its bytes. Extensions
// compare as the change-extension command compares them (ASCII letters without case).
//  - A kind with a signature accepts only the extensions of its row.
//  - Text and Rupo accept no extension at all and every extension that no other kind accepts.
//  - Other (0) disagrees with every extension that some kind accepts.
//  - Unreadable (-1) never disagrees: nothing is known about the file.
bool ExtensionMismatches(std::string_view name, KindCode kind);

}  // namespace qorvinta
