/*
 * Unpacks a complete zlib stream in one call.
 */
#include "engine/compression/Compress.h"

#include <zlib.h>

namespace QAN
{

u32 Compress::uncompressBuffer(u8* destination, u32 capacity, const u8* source, u32 sourceLength)
{
    if (!destination || !source)
        return 0;
    // zlib takes this as the room available and overwrites it with the length produced.
    uLongf produced = capacity;
    const int result = ::uncompress(destination, &produced, source, sourceLength);
    return result == Z_OK ? u32(produced) : 0;
}

} // namespace QAN
