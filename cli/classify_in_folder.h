#pragma once

#include <cstdint>
#include <string>

namespace qorvinta {

// The kind of the file name in the open folder, or NotAFile when it is no ordinary file: for
// files of a walk whose full path is too long for the system to take.
std::int16_t ClassifyInFolder(int folder_fd, const std::string& name);

}  // namespace qorvinta
