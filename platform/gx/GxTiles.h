#pragma once

// The one reordering that RGBA8 and I8 tiles share, for the texture copies
// and for whoever tiles texels on the processor, and the host check that
// picks it.

#include "core/Types.h"

#include <atomic>

namespace gx
{
// True when the host runs AVX2 code, asked once (loops that have an AVX2
// form give the same bytes as their SSE2 one). Inline: runs of a few pixels
// ask it.
extern std::atomic<bool> g_hostAvx2;
inline bool hostHasAvx2() { return g_hostAvx2.load(std::memory_order_relaxed); }
// With false, hostHasAvx2 answers false from then on: tests hold the SSE2
// forms to the same bytes on a host that has AVX2. With true, the AVX-512
// forms and the AVX-VNNI dot products are allowed again too where the host
// has them.
void allowAvx2(bool allowed);
} // namespace gx

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>

namespace gx
{
// Four rows of 32 bytes side by side, an 8-byte quarter at a time: writes
// 128 bytes from `out`, quarter 0 of rows 0 to 3, then quarter 1 of each,
// and so on (when the host has AVX2). Two I8 tiles' rows are one 16-byte
// half; the RGBA8 copy's rows hold its (alpha, red) and (green, blue) pairs
// as alternate quarters.
__attribute__((target("avx2"))) inline void storeQuartersAcrossRowsAvx2(__m256i row0, __m256i row1, __m256i row2,
                                                                       __m256i row3, u8* out)
{
    const __m256i even01 = _mm256_unpacklo_epi64(row0, row1), even23 = _mm256_unpacklo_epi64(row2, row3);
    const __m256i odd01 = _mm256_unpackhi_epi64(row0, row1), odd23 = _mm256_unpackhi_epi64(row2, row3);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(even01, even23, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_permute2x128_si256(odd01, odd23, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm256_permute2x128_si256(even01, even23, 0x31));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 96), _mm256_permute2x128_si256(odd01, odd23, 0x31));
}
} // namespace gx
#endif
