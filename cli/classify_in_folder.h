#pragma once

#include <string>

#include "cli/file_examination.h"

namespace qorvinta {

// The examination of the file name in the open folder (NotAFile when it is no ordinary
// file): for files of a walk whose full path is too long for the system to take.
FileResult ClassifyInFolder(int folder_fd, const std::string& name, Examination what);

}  // namespace qorvinta
