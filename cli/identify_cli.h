#pragma once

#include <cstdio>

namespace qorvinta {

// Exit statuses of qorvinta-identify.
inline constexpr int ExitAllIdentified = 0;
inline constexpr int ExitSomeFileFailed = 1;  // a name, file, list, folder, rename or write failed
inline constexpr int ExitUsage = 2;

// qorvinta-identify [OPTION]... FILE...: records on out, messages on err. Flushes out, and
// reports a failed write to it as a failure of the run.
int RunIdentifyCli(int argc, char** argv, std::FILE* out, std::FILE* err);

// Closes the program's standard output after RunIdentifyCli; a failure the run has not
// reported yet gets its message and makes the status a failure.
int CloseStandardOutput(int status);

}  // namespace qorvinta
