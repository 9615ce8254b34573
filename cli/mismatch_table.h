#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/file_type_table.h"

namespace qorvinta {

// True when the name is provably wrong for the kind found in the file's bytes (head: the
// bytes the classifier read). Extensions compare as the change-extension command compares
// them (ASCII letters without case). A name is wrong when
//  - it has no extension while its kind is a binary one with an extension of its own
//    (text needs none: Makefile, README), or
//  - its extension is claimed by a type that is neither the kind nor related to it: by
//    another row of the kind table, or by a glob of the shared MIME database whose type is
//    not the kind's MIME type, an alias or a subclass of it.
// An extension the kind's row accepts, one nobody claims, or one claimed by a related type
// (every ZIP-based format is a subclass of application/zip) is right; so is one claimed by
// the type the database's own magic finds in the bytes. For text, only a claim by a kind the
// table knows by its signature (or by a subclass of its type) counts: text is what many
// formats the database does not call text are written in. Other (0) and unreadable (-1) are
// never wrong: nothing is known of what they should be called.
bool ExtensionMismatches(std::string_view name, KindCode kind,
                         std::span<const std::uint8_t> head = {});

}  // namespace qorvinta
