#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/classify_file.h"
#include "engine/file_type_table.h"
#include "platform/file_reader.h"
#include "platform/user_interface.h"

namespace qorvinta {

// Classifies the named file and puts the sentence for its kind into the result box.
// reading: how the classifier reads the file (see ClassifyFile).
void IdentifyFile(const std::string& name, UserInterface& ui, FileReader& files,
                  KindReading& reading = ImmediateReading());

}  // namespace qorvinta
