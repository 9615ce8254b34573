#pragma once

#include <string>

#include "cli/report.h"

namespace qorvinta {

// Renames the files of a journal back, newest first, never over another file. A rename that
// is undone already is passed over; one that cannot be undone is reported and left.
// With dry_run, prints the same plan and renames nothing.
void UndoJournal(const std::string& path, Report& report, bool dry_run = false);

}  // namespace qorvinta
