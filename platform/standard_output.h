#pragma once

#include <cstdio>

namespace qorvinta {

// True when everything written to out has arrived: flushed, and no write to it failed.
bool OutputDelivered(std::FILE* out);

// Closes standard output. False when the close reports that written output did not arrive
// and no earlier write error on it was seen (one failure is reported once).
bool StandardOutputClosedCleanly();

}  // namespace qorvinta
