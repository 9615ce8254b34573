#pragma once

#include <string>
#include <string_view>

namespace qorvinta {

// The folder of the running executable, ending in '/'.
extern std::string ProgramDir;

// The folder part of a path, up to and including its last '/'; empty when it has none. In
// UTF-8 no byte of a multibyte character equals '/', so a byte search is exact.
std::string FolderPart(std::string_view path);

// ProgramDir as the running executable gives it (/proc/self/exe).
std::string ComputeProgramDir();

}  // namespace qorvinta
