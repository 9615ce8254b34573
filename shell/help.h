#pragma once

#include <string>

namespace qorvinta {

// The help page: beside the executable (a portable copy, the build tree), or in
// ../share/qorvinta/ of an installed copy.
std::string HelpFilePath(const std::string& program_dir);

}  // namespace qorvinta
