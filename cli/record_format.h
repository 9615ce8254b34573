#pragma once

#include <string>
#include <string_view>

#include "cli/cli_options.h"
#include "engine/file_type_table.h"
#include "platform/name_status.h"
#include "platform/shared_mime_database.h"

namespace qorvinta {

// How a line form shows a name: escaped as the messages show it, or as it is (records that
// end in NUL). JSON strings always carry the name itself.
enum class NameShown { Escaped, AsItIs };

// Appends the record of one identified file, without its end. guess: the shared MIME
// database's second opinion on a file of kind 0, or null.
void AppendRecord(std::string& out, OutputForm form, bool brief, std::string_view name,
                  KindCode kind, NameShown shown, const MimeGuess* guess = nullptr);

// Appends the JSON record of a name that names no ordinary file, without its end.
void AppendJsonErrorRecord(std::string& out, std::string_view name, NameStatus status);

}  // namespace qorvinta
