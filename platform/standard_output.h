#pragma once

#include <cstdio>

namespace qorvinta {

// True when everything written to out has arrived: flushed, and no write to it failed.
bool OutputDelivered(std::FILE* out);

// Closes standard output. False when the close reports that written output did not arrive
// and no earlier write error on it was seen (one failure is reported once).
bool StandardOutputClosedCleanly();

// Output into a pipe goes out in blocks as large as a pipe holds by default (64 KiB), so that
// each block waits for the reader to take the one before. Grows the pipe behind fd to 1 MiB,
// the most an ordinary user may ask for by default, so that the writer goes on while the
// reader reads. Best effort: nothing changes for what is no pipe, for a pipe as large
// already, or where the system refuses.
void WidenOutputPipe(int fd);

}  // namespace qorvinta
