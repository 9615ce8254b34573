#pragma once

namespace qorvinta {

// The most worker threads a run uses, however many are asked for: more would only wait for
// each other, and each costs a stack.
inline constexpr unsigned MaxJobs = 1024;

// Worker threads to use for a requested count: 0 means one per core (one when the number of
// cores is unknown); a count above MaxJobs means MaxJobs.
unsigned EffectiveJobs(unsigned requested);

}  // namespace qorvinta
