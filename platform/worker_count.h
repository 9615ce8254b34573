#pragma once

namespace qorvinta {

// Worker threads to use for a requested count: 0 means one per core (one when the number of
// cores is unknown).
unsigned EffectiveJobs(unsigned requested);

}  // namespace qorvinta
