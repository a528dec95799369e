#pragma once

#include "core/Types.h"

namespace QAN
{

// Byte order of the running machine, and the little-endian stores and loads
// of formats defined in that order (the blob). The loads and stores work byte
// by byte, so their result never depends on the machine they run on.
class Endian
{
public:
    // 1 on a little-endian machine, 0 on a big-endian one; taken from the
    // first byte of the integer 1 in memory during static initialisation.
    static const u32 m_isLittleEndian;

    static u32 loadLittle32(const void* bytes);
    static void storeLittle32(void* bytes, u32 value);
    // The same for formats defined big-endian (the save and its slots).
    static u32 loadBig32(const void* bytes);
    static void storeBig32(void* bytes, u32 value);
};

} // namespace QAN
