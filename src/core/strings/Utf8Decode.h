#pragma once

#include "core/Types.h"

namespace QAN
{

// States of the UTF-8 decoder: a code point is complete whenever a step
// returns Utf8Accept; Utf8Reject means an invalid or overlong sequence, a
// surrogate or a value above U+10FFFF. Other values (24..96, multiples of 12)
// are inside a multi-byte sequence.
constexpr u32 Utf8Accept = 0;
constexpr u32 Utf8Reject = 12;

// Byte classes (256 bytes) followed by the state transition table (108 bytes,
// indexed by state + class).
extern const u8 utf8d[364];

// One decoding step over the caller's state and code point: feeds `byte`,
// stores and returns the new state. The reject state is sticky; callers reset
// it to Utf8Accept to resume with the next byte.
u32 utf8Decode(u32& state, u32& codep, char byte);

} // namespace QAN
