#pragma once

#include <optional>
#include <string>

#include "engine/read_kind.h"
#include "platform/name_status.h"
#include "platform/posix_file_reader.h"

namespace qorvinta {

// The result of one name for the C API: its kind, or the QORVINTA_ERROR_ code of why it
// names no ordinary file. The reader may cache folders. With head, the bytes the classifier
// read land there.
int IdentifyName(PosixFileReader& files, const std::string& name, HeadBytes* head = nullptr);

// The status a QORVINTA_ERROR_ code of a name stands for; nullopt for any other value.
std::optional<NameStatus> StatusOfNameError(int error);

}  // namespace qorvinta
