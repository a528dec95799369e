#pragma once

// The compatibility decompositions of U+00A0 to U+0FB9, one level deep,
// sorted by code point; made at build time from the Unicode Character
// Database by scripts/make_nfkd_table.py.

#include "core/Types.h"

namespace QAN
{

inline constexpr u32 NFKD_MAX_UNITS = 4;

struct NFKDEntry
{
    u16 code;
    u16 count;
    u16 units[NFKD_MAX_UNITS];
};

extern const NFKDEntry g_nfkdTable[];
extern const u32 g_nfkdTableSize;

} // namespace QAN
