/*
 * Parses a classifier image in either byte order and in two format versions. bReadClassifierHeader
 * comes first: it settles byte order and format, then derives the array lengths from the stored
 * counts. bReadClassifierArrays relies on that header to check the total size and to copy the
 * float arrays, which lie back to back behind it. Both report failure by returning false, and
 * neither keeps a pointer into the data.
 */
#include "extern/KNT_LIB/ClassifierFile.h"

#include <bit>
#include <cstring>

namespace KNT_LIB
{

namespace
{
u32 ulClassifierLoadU32(const u8* at, bool swap)
{
    u32 value;
    // Copied bytewise because the data pointer need not be aligned for a u32.
    std::memcpy(&value, at, sizeof(value));
    return ulGetEndiannessCompatibleU32(value, swap);
}

f32 fClassifierLoadF32(const u8* at, bool swap)
{
    f32 value;
    std::memcpy(&value, at, sizeof(value));
    return fGetEndiannessCompatibleFloat(value, swap);
}

void ClassifierLoadFloats(const u8* at, u32 count, bool swap, std::vector<f32>& out)
{
    out.resize(count);
    for (u32 i = 0; i < count; ++i)
        out[i] = fClassifierLoadF32(at + 4 * i, swap);
}
} // namespace

bool bIsEndiannessSwapRequired(const u8* data)
{
    u32 marker;
    std::memcpy(&marker, data, sizeof(marker));
    // Anything but the native marker counts as swapped; the format word read next decides whether
    // the data is accepted. The caller must supply at least 4 bytes.
    return marker != ulClassifierNativeMarker;
}

u32 ulGetEndiannessCompatibleU32(u32 value, bool swap)
{
    return swap ? __builtin_bswap32(value) : value;
}

u64 ullGetEndiannessCompatibleU64(u64 value, bool swap)
{
    return swap ? __builtin_bswap64(value) : value;
}

f32 fGetEndiannessCompatibleFloat(f32 value, bool swap)
{
    if (!swap)
        return value;
    // The reversal works on the bit pattern; converting the number to an integer would change it.
    return std::bit_cast<f32>(__builtin_bswap32(std::bit_cast<u32>(value)));
}

s8 cGetClassifierFormatCompatibilityOffset(const u8* data, u32 size)
{
    // Both the marker and the format word must be present, hence 8 bytes.
    if (!data || size < 8)
        return -1;
    const u32 format = ulClassifierLoadU32(data + 4, bIsEndiannessSwapRequired(data));
    if (format == ulClassifierFormatV5)
        return 0;
    if (format == ulClassifierFormatV4)
        return 4;
    return -1;
}

bool bReadClassifierHeader(const u8* data, u32 size, stClassifierHeader& header)
{
    header = stClassifierHeader{};
    const s8 offset = cGetClassifierFormatCompatibilityOffset(data, size);
    if (offset < 0)
        return false;
    // The offset is how many bytes shorter the older header is: 0 for V5, 4 for V4. The same
    // offset moves the counts forward below, while the fields before them sit at equal positions
    // in both formats.
    const u32 headerSize = ulClassifierHeaderSizeV5 - static_cast<u32>(offset);
    if (size < headerSize)
        return false;
    const bool swap = bIsEndiannessSwapRequired(data);
    header.bSwapped = swap;
    header.cFormatOffset = offset;
    header.ulFormat = offset == 0 ? ulClassifierFormatV5 : ulClassifierFormatV4;
    header.ulHeaderSize = headerSize;
    header.fDuration = fClassifierLoadF32(data + ulClassifierDurationOffset, swap);
    header.fLowThreshold = fClassifierLoadF32(data + ulClassifierLowOffset, swap);
    header.fHighThreshold = fClassifierLoadF32(data + ulClassifierHighOffset, swap);
    u64 mask;
    std::memcpy(&mask, data + ulClassifierMaskOffset, sizeof(mask));
    header.ullMask = ullGetEndiannessCompatibleU64(mask, swap);
    header.ulFlags = ulClassifierLoadU32(data + ulClassifierFlagsOffset, swap);

    const u8* counts = data + ulClassifierCountsOffsetV5 - offset;
    header.lN = static_cast<s32>(ulClassifierLoadU32(counts, swap));
    // |n| taken in unsigned arithmetic: -2^31 has no positive s32.
    const u32 magnitude = header.lN < 0 ? 0u - static_cast<u32>(header.lN) : static_cast<u32>(header.lN);
    // Only the low 8 bits count, so an lN of 259 gives 3 means.
    const u32 means = magnitude & 0xFFu;
    header.ucMeanCount = static_cast<u8>(means);
    // The sign of lN selects the weight layout: 3 gives one weight per mean, so 3, while -3 gives
    // 3 * 4 / 2 = 6. The largest result, 255 * 256 / 2 = 32640, fits the u16. An lN of 0 yields no
    // means or weights and still passes here, but bReadClassifierArrays refuses it.
    header.usWeightCount = static_cast<u16>(header.lN > 0 ? means : (means * (means + 1) / 2) & 0xFFFFu);
    header.ucEnergyCount = static_cast<u8>(ulClassifierLoadU32(counts + 4, swap) & 0xFFu);
    header.ucTrailingCount = static_cast<u8>(ulClassifierLoadU32(counts + 8, swap) & 0xFFu);
    return true;
}

u32 ulGetClassifierExpectedSize(const stClassifierHeader& header)
{
    // At most 255 + 32640 + 255 + 255 floats: no overflow.
    const u32 floats = u32(header.ucMeanCount) + header.usWeightCount + header.ucEnergyCount + header.ucTrailingCount;
    return header.ulHeaderSize + 4 * floats;
}

bool bReadClassifierArrays(const u8* data, u32 size, const stClassifierHeader& header, std::vector<f32>& means,
                           std::vector<f32>& weights, std::vector<f32>& energies, std::vector<f32>* trailing)
{
    // Cleared before any check, so a refused image leaves no values from an earlier read.
    means.clear();
    weights.clear();
    energies.clear();
    if (trailing)
        trailing->clear();
    // The size must match exactly, so surplus bytes are refused like missing ones. With lN = -3, 2
    // energies and 1 trailing value, 3 + 6 + 2 + 1 = 12 floats, or 48 bytes, must follow the
    // header. This single check covers all the reads below.
    if (!data || header.ulHeaderSize == 0 || header.lN == 0 || size != ulGetClassifierExpectedSize(header))
        return false;
    const u8* at = data + header.ulHeaderSize;
    ClassifierLoadFloats(at, header.ucMeanCount, header.bSwapped, means);
    at += 4 * u32(header.ucMeanCount);
    ClassifierLoadFloats(at, header.usWeightCount, header.bSwapped, weights);
    at += 4 * u32(header.usWeightCount);
    ClassifierLoadFloats(at, header.ucEnergyCount, header.bSwapped, energies);
    at += 4 * u32(header.ucEnergyCount);
    // Trailing values count towards the expected size even when the caller passes null and skips
    // them.
    if (trailing)
        ClassifierLoadFloats(at, header.ucTrailingCount, header.bSwapped, *trailing);
    return true;
}

} // namespace KNT_LIB
