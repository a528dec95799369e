#pragma once

#include "core/Types.h"

#include <cstdarg>

namespace QAN
{

// Formats into at most min(count, size) bytes and always terminates the
// buffer at size - 1. Answers the length the whole output would have had, or
// -1 for a null buffer, a size of 0 (nothing written) or a null format (an
// empty string written).
s32 safe_vsnprintf(char* buf, u32 size, u32 count, const char* format, va_list args)
    __attribute__((format(printf, 4, 0)));
s32 safe_sprintf(char* buf, u32 size, const char* format, ...) __attribute__((format(printf, 3, 4)));

} // namespace QAN
