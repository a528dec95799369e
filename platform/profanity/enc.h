#pragma once

// Host stand-in for the console's text-encoding library: UTF-8 to UTF-16
// (big-endian console order is the caller's business; units are native).

#include "core/Types.h"

namespace enc
{

enum Result : s32
{
    Result_Ok = 0,
    Result_InvalidParameter = -1,
    Result_InvalidInput = -2,     // the source is not valid UTF-8
    Result_BufferTooSmall = -3,
};

// Converts `src` (`*srcLength` bytes, or up to its zero byte when
// *srcLength is -1). With a null `dst` only measures: *dstLength gets the
// number of UTF-16 units needed. Otherwise writes at most *dstLength units
// (no terminator) and sets *dstLength to the number written.
Result convertStringUtf8ToUtf16(u16* dst, s32* dstLength, const char* src, s32* srcLength);

} // namespace enc
