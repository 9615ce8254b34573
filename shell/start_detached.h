#pragma once

#include <string>
#include <vector>

namespace qorvinta {

// Starts a program (looked up on PATH) with the arguments given as their bytes, in a
// process of its own that nobody waits for, and returns at once. False when it could not be
// started.
bool StartDetached(const std::vector<std::string>& args);

}  // namespace qorvinta
