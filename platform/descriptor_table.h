#pragma once

namespace qorvinta {

// Grows the calling thread's descriptor table to hold at least count descriptors (fewer
// where the process may not have that many). The kernel grows a table that several threads
// share only after waiting for every core to pass a quiescent state, milliseconds each time
// it doubles; grown before the other threads start, it costs nothing. Best effort: a table
// that cannot grow now grows later as it would have.
void ReserveDescriptorTable(int count);

// Raises the soft limit on open descriptors to count, or to the hard limit where that is
// lower; never lowers it. Many systems start processes at a soft limit of 1,024 (kept low for
// select(), which this program does not use) under a far higher hard limit. Best effort.
void RaiseDescriptorLimit(int count);

}  // namespace qorvinta
