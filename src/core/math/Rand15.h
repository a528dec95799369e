#pragma once

#include "core/Types.h"

namespace QAN
{

// The blend-tree and music nodes' one source of random draws: the C
// standard's example generator, started from 1, so every run (and every
// host C library) draws the same numbers 0..32767.
u32 rand15();
// Starts the sequence over from its first value (tests pin draws with it).
void rand15Reset();
// A draw turned into an index of a list of n entries: floor(n * r / 32768),
// below n for any n (0 for an empty list, which callers must not index).
u32 rand15Index(u32 n);
// A draw between min and max, both included: min + floor((max + 1 - min) *
// r / 32768). Callers keep max >= min.
u32 rand15Range(u32 min, u32 max);

} // namespace QAN
