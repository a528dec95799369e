/*
 * Keeps a pool's bookkeeping inside the pool's own bytes, through a free bitmap and two footer
 * words. Each bitmap access reads the size index from the footer first, because it decides how
 * many words there are and where they begin. SetSize must therefore run before the queries or
 * SetFree mean anything.
 */
#include "core/memory/WII/MEM_Pool.h"

#include <cstring>

namespace QAN
{

namespace
{
inline u32 load32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void store32(u8* p, u32 v) { std::memcpy(p, &v, sizeof(v)); }
} // namespace

namespace
{
constexpr bool tablesMatchFormula()
{
    for (u32 k = 0; k < MEM_Pool::SIZE_INDEX_NB; ++k)
    {
        const u32 n = MEM_PoolBlockNb(k);
        if (MEM_Pool::MEM_BLOCK_NB[k] != n || MEM_Pool::MEM_FLAG_FIELD_NB[k] != (n + 31) / 32)
            return false;
    }
    return true;
}
static_assert(tablesMatchFormula(), "pool tables must follow the element-count formula");
} // namespace

u32 MEM_Pool::footerWord(u32 i) const { return load32(m_base + BUFFER_SIZE + 4 * i); }

void MEM_Pool::setFooterWord(u32 i, u32 value) { store32(m_base + BUFFER_SIZE + 4 * i, value); }

u32 MEM_Pool::flagWordOffset(u32 j) const
{
    // The bitmap ends at byte 4088, so its start moves with the word count: size index 0 has 31
    // words, and word 0 lies at 4088 - 124 = 3964, right behind 991 elements of 4 bytes.
    return BUFFER_SIZE - 4 * (MEM_FLAG_FIELD_NB[u_GetSizeIndex()] - j);
}

u32 MEM_Pool::u_GetFlagWord(u32 j) const { return load32(m_base + flagWordOffset(j)); }

void MEM_Pool::setFlagWord(u32 j, u32 value) { store32(m_base + flagWordOffset(j), value); }

u32 MEM_Pool::u_LastFlagWordMask(u32 sizeIndex)
{
    // Size index 0 leaves 991 - 32 * 30 = 31 elements for the last word, giving 0xFFFFFFFE. A full
    // word is handled apart because shifting a u32 by 32 is undefined.
    const u32 rest = MEM_BLOCK_NB[sizeIndex] - 32 * (MEM_FLAG_FIELD_NB[sizeIndex] - 1);
    return rest >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> rest);
}

void MEM_Pool::SetSize(u32 sizeIndex)
{
    // Must come first: setFlagWord locates the words through the index stored in the footer.
    SetSizeIndex(sizeIndex);
    const u32 words = MEM_FLAG_FIELD_NB[sizeIndex];
    for (u32 j = 0; j + 1 < words; ++j)
        setFlagWord(j, 0xFFFFFFFFu);
    setFlagWord(words - 1, u_LastFlagWordMask(sizeIndex));
}

u32 MEM_Pool::u_GetFirstFreeIndex() const
{
    const u32 words = MEM_FLAG_FIELD_NB[u_GetSizeIndex()];
    for (u32 j = 0; j < words; ++j)
    {
        const u32 w = u_GetFlagWord(j);
        if (w)
            return 32 * j + static_cast<u32>(__builtin_clz(w));
    }
    return NO_INDEX;
}

bool MEM_Pool::b_IsPoolEmpty() const
{
    const u32 sizeIndex = u_GetSizeIndex();
    const u32 words = MEM_FLAG_FIELD_NB[sizeIndex];
    for (u32 j = 0; j + 1 < words; ++j)
        if (u_GetFlagWord(j) != 0xFFFFFFFFu)
            return false;
    return u_GetFlagWord(words - 1) == u_LastFlagWordMask(sizeIndex);
}

bool MEM_Pool::b_IsPoolFull() const
{
    const u32 words = MEM_FLAG_FIELD_NB[u_GetSizeIndex()];
    for (u32 j = 0; j < words; ++j)
        if (u_GetFlagWord(j))
            return false;
    return true;
}

bool MEM_Pool::b_IsFree(u32 index) const { return (u_GetFlagWord(index / 32) >> (31 - index % 32)) & 1; }

void MEM_Pool::SetFree(u32 index, bool isFree)
{
    // Element 33, for example, is bit 30 of word 1.
    const u32 bit = 1u << (31 - index % 32);
    const u32 w = u_GetFlagWord(index / 32);
    setFlagWord(index / 32, isFree ? (w | bit) : (w & ~bit));
}

} // namespace QAN
