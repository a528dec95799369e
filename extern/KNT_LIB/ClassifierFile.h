#pragma once

// Move classifier files: the reference a move is compared with. The bytes
// come from outside (discs and downloaded songs), so every read is checked
// against the size and every count before anything is sized from it.
//
// Layout (offsets in bytes; format 5, format 4 noted):
//   0x00 u32 byte-order marker: 1 in the reader's order, anything else means
//        every multi-byte field is byte-reversed
//   0x04 u32 format: 5, or 4 (older, 4 bytes shorter: see below)
//   0x08 192 bytes, not read
//   0xC8 f32 move duration, seconds
//   0xCC f32 low distance threshold (-1: the manager's default)
//   0xD0 f32 high distance threshold (-1: the manager's default)
//   0xD4 u64 measure mask, bit i wishes measure i; reversed as one value
//   0xDC u32 flags: bit 0 no direction check, bit 1 no shake check
//   0xE0 s32 n: > 0 diagonal (n means, n weights), < 0 packed symmetric
//        matrix (|n| means, |n|(|n|+1)/2 weights, upper triangle row by row);
//        only the low 8 bits of |n| count
//   0xE4 u32 E reference energies (low 8 bits)
//   0xE8 u32 X trailing floats (low 8 bits), not read
//   0xEC f32 means, weights, energies, trailing floats
// Format 4 has n, E and X at 0xDC, 0xE0, 0xE4 and its floats at 0xE8; its
// flags are still read at 0xDC, so there they are the count n. The size must
// be exactly header + 4 x (means + weights + E + X).

#include "extern/KNT_LIB/KNT_Types.h"

namespace KNT_LIB
{

constexpr u32 ulClassifierHeaderSizeV5 = 0xEC;
constexpr u32 ulClassifierFormatV5 = 5;
constexpr u32 ulClassifierFormatV4 = 4;
constexpr u32 ulClassifierNativeMarker = 1;
constexpr u32 ulClassifierDurationOffset = 0xC8;
constexpr u32 ulClassifierLowOffset = 0xCC;
constexpr u32 ulClassifierHighOffset = 0xD0;
constexpr u32 ulClassifierMaskOffset = 0xD4;
constexpr u32 ulClassifierFlagsOffset = 0xDC;
constexpr u32 ulClassifierCountsOffsetV5 = 0xE0;

// Flag bits.
constexpr u32 ulClassifierFlag_NoDirectionCheck = 1u << 0;
constexpr u32 ulClassifierFlag_NoShakeCheck = 1u << 1;

// `data` holds at least the four bytes of the marker.
bool bIsEndiannessSwapRequired(const u8* data);
u32 ulGetEndiannessCompatibleU32(u32 value, bool swap);
u64 ullGetEndiannessCompatibleU64(u64 value, bool swap);
f32 fGetEndiannessCompatibleFloat(f32 value, bool swap);
// 0 for format 5, 4 for format 4, -1 for any other format or fewer than the
// eight bytes of marker and format.
s8 cGetClassifierFormatCompatibilityOffset(const u8* data, u32 size);

// Everything the header says, as the reader sees it (swapped when needed).
struct stClassifierHeader
{
    u32 ulFormat = 0;
    bool bSwapped = false;
    s8 cFormatOffset = 0;
    u32 ulHeaderSize = 0;
    f32 fDuration = 0.0f;
    f32 fLowThreshold = 0.0f;
    f32 fHighThreshold = 0.0f;
    u64 ullMask = 0;
    u32 ulFlags = 0;
    s32 lN = 0;
    u8 ucMeanCount = 0;     // low 8 bits of |n|
    u16 usWeightCount = 0;  // means for diagonal, packed triangle for a matrix
    u8 ucEnergyCount = 0;   // E
    u8 ucTrailingCount = 0; // X
};

// Header fields of a file of a known format at least a header long.
bool bReadClassifierHeader(const u8* data, u32 size, stClassifierHeader& header);
// Size the counts of a header ask for.
u32 ulGetClassifierExpectedSize(const stClassifierHeader& header);
// The float arrays of a file whose header was read and whose size is exactly
// the expected one (n = 0 and any other size refused). The trailing floats
// are kept only when asked for.
bool bReadClassifierArrays(const u8* data, u32 size, const stClassifierHeader& header, std::vector<f32>& means,
                           std::vector<f32>& weights, std::vector<f32>& energies, std::vector<f32>* trailing);

} // namespace KNT_LIB
