#pragma once

#include <string>

#include "engine/file_type_table.h"
#include "platform/file_reader.h"

namespace qorvinta {

// Decides the kind of the named file from its bytes alone: no memory, no messages. The
// caller has made sure the name denotes an ordinary file. KindUnreadable when opening,
// reading or closing fails; the file is left closed in every case.
KindCode ReadKind(FileReader& files, const std::string& name);

}  // namespace qorvinta
