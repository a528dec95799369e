#pragma once

#include "core/Types.h"

namespace QAN
{

// Per element size index k (element size 4k + 4 bytes): the number of
// elements of a pool, the largest n with 4(k+1)n + 4ceil(n/32) <= 4088.
constexpr u32 MEM_PoolBlockNb(u32 k)
{
    u32 n = 4088 / (4 * (k + 1));
    while (4 * (k + 1) * n + 4 * ((n + 31) / 32) > 4088)
        --n;
    return n;
}

// A 4 KB pool of equal small elements. Elements start at the pool's first
// byte; a free bitmap (bit 31 - i%32 of word i/32 set when element i is free)
// fills the last words of the 4088-byte buffer, and an 8-byte footer follows:
// word 0 = previous pool number << 5, word 1 = next pool number << 5 | size
// index. Pool numbers are 27-bit; POOL_NONE stands for no pool.
//
// The object is a view over the pool's bytes: the heap keeps its words in the
// pool memory itself and reads them with plain loads, never as a typed struct
// that user data of the elements could alias.
class MEM_Pool
{
public:
    static constexpr u32 SIZE = 4096;
    static constexpr u32 BUFFER_SIZE = 4088;
    static constexpr u32 SIZE_INDEX_NB = 32;
    static constexpr u32 POOL_NONE = 0x7FFFFFF;
    static constexpr u32 NO_INDEX = 0xFFFFFFFF;

    // Elements per pool and bitmap words per pool, by size index (checked
    // against MEM_PoolBlockNb at compile time).
    static constexpr u32 MEM_BLOCK_NB[SIZE_INDEX_NB] = {991, 503, 337, 253, 203, 169, 145, 127, 113, 101, 92,
                                                        84,  78,  72,  67,  63,  60,  56,  53,  51,  48,  46,
                                                        44,  42,  40,  39,  37,  36,  35,  34,  32,  31};
    static constexpr u32 MEM_FLAG_FIELD_NB[SIZE_INDEX_NB] = {31, 16, 11, 8, 7, 6, 5, 4, 4, 4, 3, 3, 3, 3, 3, 2,
                                                             2,  2,  2,  2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1};

    explicit MEM_Pool(u8* base)
        : m_base(base)
    {
    }

    u8* pu8_Base() const { return m_base; }

    // Serves elements of size index k: all free, the last bitmap word holding
    // exactly the bits of the remaining elements.
    void SetSize(u32 sizeIndex);
    // Lowest free element (most significant bit first), NO_INDEX when full.
    u32 u_GetFirstFreeIndex() const;
    bool b_IsPoolEmpty() const; // every element free
    bool b_IsPoolFull() const;  // no element free

    bool b_IsFree(u32 index) const;
    void SetFree(u32 index, bool isFree);

    u32 u_GetSizeIndex() const { return footerWord(1) & 0x1F; }
    u32 u_GetElementSize() const { return 4 * (u_GetSizeIndex() + 1); }
    u32 u_GetPrev() const { return footerWord(0) >> 5; }
    u32 u_GetNext() const { return footerWord(1) >> 5; }
    void SetPrev(u32 pool) { setFooterWord(0, (pool << 5) | (footerWord(0) & 0x1F)); }
    void SetNext(u32 pool) { setFooterWord(1, (pool << 5) | u_GetSizeIndex()); }
    void SetSizeIndex(u32 sizeIndex) { setFooterWord(1, (footerWord(1) & ~0x1Fu) | (sizeIndex & 0x1F)); }
    // Footer words as the pool's bytes hold them (for consistency checks).
    u32 u_GetFooterWord(u32 i) const { return footerWord(i); }
    void ClearFooter()
    {
        setFooterWord(0, 0);
        setFooterWord(1, 0);
    }

    // Bitmap word j of the current size index.
    u32 u_GetFlagWord(u32 j) const;
    // The value of the last bitmap word when every element is free.
    static u32 u_LastFlagWordMask(u32 sizeIndex);

private:
    u32 footerWord(u32 i) const;
    void setFooterWord(u32 i, u32 value);
    u32 flagWordOffset(u32 j) const;
    void setFlagWord(u32 j, u32 value);

    u8* m_base;
};

} // namespace QAN
