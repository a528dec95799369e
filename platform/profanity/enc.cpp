/*
 * Converts UTF-8 to native UTF-16 units in two steps: encToUtf16 decodes the whole source into a
 * vector, then convertStringUtf8ToUtf16 measures or copies it. Bad input is therefore reported
 * before the destination is touched.
 */
#include "platform/profanity/enc.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace enc
{

namespace
{

// iconv does the decoding; an invalid or cut sequence is reported, never
// replaced.
Result encToUtf16(const char* src, size_t srcBytes, std::vector<u16>& out)
{
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return Result_InvalidParameter;
    // Two output bytes per source byte always suffice: ASCII turns 1 into 2, a four-byte sequence
    // becomes a 4-byte surrogate pair. The extra 2 keep the buffer non-empty for an empty source.
    std::vector<char> buffer(srcBytes * 2 + 2);
    char* in = const_cast<char*>(src);
    size_t inLeft = srcBytes;
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || inLeft != 0)
        return Result_InvalidInput;
    const size_t units = (buffer.size() - outLeft) / 2;
    out.resize(units);
    // Joins low byte first whatever the host's order: 0xE9, 0x00 gives 0x00E9.
    for (size_t i = 0; i < units; ++i)
        out[i] = static_cast<u16>(static_cast<u8>(buffer[2 * i]) | (static_cast<u8>(buffer[2 * i + 1]) << 8));
    return Result_Ok;
}

} // namespace

Result convertStringUtf8ToUtf16(u16* dst, s32* dstLength, const char* src, s32* srcLength)
{
    if (!dstLength || !src || !srcLength || *srcLength < -1)
        return Result_InvalidParameter;
    const size_t bytes = *srcLength == -1 ? std::strlen(src) : static_cast<size_t>(*srcLength);
    std::vector<u16> units;
    if (const Result result = encToUtf16(src, bytes, units); result != Result_Ok)
        return result;
    if (!dst)
    {
        *dstLength = static_cast<s32>(units.size());
        return Result_Ok;
    }
    // On this failure *dstLength keeps the caller's capacity, not the needed size.
    if (*dstLength < 0 || units.size() > static_cast<size_t>(*dstLength))
        return Result_BufferTooSmall;
    std::memcpy(dst, units.data(), units.size() * sizeof(u16));
    *dstLength = static_cast<s32>(units.size());
    return Result_Ok;
}

} // namespace enc
