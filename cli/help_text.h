#pragma once

#include <cstdio>

#include "cli/messages.h"

namespace qorvinta {

// The --help text: usage, options, and every kind with its code, label, MIME type and
// sentence.
void PrintHelp(std::FILE* out, const Messages& messages);

}  // namespace qorvinta
