#pragma once

#include <span>
#include <string_view>

#include "engine/file_type_table.h"

namespace qorvinta {

// The extensions (without the full stop) that a kind accepts as its own.
struct AcceptedExtensions {
  KindCode kind;
  std::span<const std::string_view> extensions;
};

std::span<const AcceptedExtensions> AcceptedExtensionTable();

// The extensions a kind accepts; empty for a kind without a row.
std::span<const std::string_view> ExtensionsAcceptedBy(KindCode kind);

// True when the name's extension disagrees with the kind found in its bytes. Extensions
// compare as the change-extension command compares them (ASCII letters without case).
//  - A kind with a signature accepts only the extensions of its row.
//  - Text and Rupo accept no extension at all and every extension that no other kind accepts.
//  - Other (0) disagrees with every extension that some kind accepts.
//  - Unreadable (-1) never disagrees: nothing is known about the file.
bool ExtensionMismatches(std::string_view name, KindCode kind);

}  // namespace qorvinta
