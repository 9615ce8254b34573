#pragma once

#include <cstdio>

namespace qorvinta {

// Exit statuses of qorvinta-identify.
inline constexpr int ExitAllIdentified = 0;
inline constexpr int ExitSomeFileFailed = 1;  // a name was missing, not a file, or unreadable
inline constexpr int ExitUsage = 2;

// qorvinta-identify [--kind] [--brief] FILE...: one line per file on out, diagnostics on err.
int RunIdentifyCli(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace qorvinta
