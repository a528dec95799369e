/*
 * Searches a list of song entries from the front by the ids in their descriptors, and removes
 * entries by pointer. A failed search gives size(), so compare the result before indexing with it.
 */
#include "QK/gameplay/Managers/QK_SongDatabaseEntryRefPtrList.h"

#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"

namespace QAN
{

u32 QK_SongDatabaseEntryRefPtrList::findByUniqueID(u64 id) const
{
    if (id == ~u64(0))
        return size();
    for (u32 i = 0; i < size(); ++i)
    {
        const QK_SongDescTemplate* desc = (*this)[i] ? (*this)[i]->getDescriptor() : nullptr;
        if (desc && desc->getUniqueSongID() == id)
            return i;
    }
    return size();
}

u32 QK_SongDatabaseEntryRefPtrList::findByMapName(StringID id) const
{
    for (u32 i = 0; i < size(); ++i)
    {
        const QK_SongDescTemplate* desc = (*this)[i] ? (*this)[i]->getDescriptor() : nullptr;
        if (desc && desc->getSongID() == id)
            return i;
    }
    return size();
}

bool QK_SongDatabaseEntryRefPtrList::removeEntry(const QK_SongDatabaseEntry* entry)
{
    const s32 index = find(const_cast<QK_SongDatabaseEntry*>(entry));
    if (index < 0)
        return false;
    // Order is not kept: removing slot 0 of three leaves the old slot 2 first, then slot 1.
    removeAtUnordered(u32(index));
    return true;
}

} // namespace QAN
