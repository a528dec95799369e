/*
 * Computes where a seek lands, for RWFileImpl's read and write positions alike.
 */
#include "core/file/RWFile.h"

#include <limits>

namespace QAN
{

RWFile::~RWFile() = default;

s64 RWFile::movePosition(s64 position, s64 offset, SeekMode mode, s64 length)
{
    s64 target = 0;
    switch (mode)
    {
    case SEEKMODE_BEGIN:
        target = offset;
        break;
    case SEEKMODE_CURRENT:
        // With position 30 and length 100, offset 10 gives 20 and offset -90 gives 120, cut to 100
        // below. On overflow the offset's sign picks the end of the range.
        if (__builtin_sub_overflow(position, offset, &target))
            target = offset < 0 ? std::numeric_limits<s64>::max() : 0;
        break;
    case SEEKMODE_END:
        if (__builtin_sub_overflow(length, offset, &target))
            target = offset < 0 ? std::numeric_limits<s64>::max() : 0;
        break;
    default:
        target = 0;
        break;
    }
    if (target > length)
        target = length;
    return target < 0 ? 0 : target;
}

} // namespace QAN
