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

// The code point at `src`, moving `src` past it; 0 at the terminator, which
// `src` never passes. A broken sequence gives one U+FFFD; the byte that broke
// it, unless it started the sequence, starts the next character.
u32 getNextUnicodeChar(const char*& src);
// Code points before the terminator, a broken sequence counting as one.
u32 getNbUnicodeChar(const char* src);
// Moves `src` over up to `n` code points, never past the terminator; returns
// how many it moved over.
u32 advanceNbUnicodeChar(const char*& src, u32 n);

} // namespace QAN
