/*
 * Wraps vsnprintf with argument checks and a forced terminator; safe_sprintf passes its buffer
 * size as the count too.
 */
#include "engine/localisation/SafeFormat.h"

#include <cstdio>

namespace QAN
{

s32 safe_vsnprintf(char* buf, u32 size, u32 count, const char* format, va_list args)
{
    if (buf == nullptr || size == 0)
        return -1;
    if (format == nullptr)
    {
        buf[0] = '\0';
        return -1;
    }
    // With size 16 and count 8, at most 7 characters and a terminator are written.
    const u32 limit = count < size ? count : size;
    const int written = std::vsnprintf(buf, limit, format, args);
    buf[size - 1] = '\0';
    return written;
}

s32 safe_sprintf(char* buf, u32 size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const s32 result = safe_vsnprintf(buf, size, size, format, args);
    va_end(args);
    return result;
}

} // namespace QAN
