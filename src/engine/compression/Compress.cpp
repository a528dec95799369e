#include "engine/compression/Compress.h"

#include <zlib.h>

namespace QAN
{

u32 Compress::uncompressBuffer(u8* destination, u32 capacity, const u8* source, u32 sourceLength)
{
    if (!destination || !source)
        return 0;
    uLongf produced = capacity;
    const int result = ::uncompress(destination, &produced, source, sourceLength);
    return result == Z_OK ? u32(produced) : 0;
}

bool Compress::uncompressExact(u8* destination, u32 size, const u8* source, u32 sourceLength)
{
    if (!source || (size && !destination))
        return false;
    // zlib wants somewhere to write even when a stream inflates to nothing.
    u8 spare = 0;
    uLongf produced = size;
    const int result = ::uncompress(size ? destination : &spare, &produced, source, sourceLength);
    return result == Z_OK && produced == size;
}

} // namespace QAN
