/*
 * Looks up, detaches and frees avatar catalogue entries held as raw pointers. Searches go through
 * the entry's descriptor, so an entry whose component is gone stays in the list but matches no id.
 */
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntryList.h"

#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"
#include "core/memory/Memory.h"

namespace QAN
{

const QK_AvatarDescTemplate* QK_AvatarDatabaseEntry::getDescriptor() const
{
    return m_avatarDesc ? m_avatarDesc->getTemplate() : nullptr;
}

QK_AvatarDatabaseEntry* QK_AvatarDatabaseEntryList::getEntry(u64 id) const
{
    if (id == QK_AvatarDatabase::NO_AVATAR_ID)
        return nullptr;
    for (QK_AvatarDatabaseEntry* entry : *this)
    {
        const QK_AvatarDescTemplate* descriptor = entry ? entry->getDescriptor() : nullptr;
        if (descriptor && descriptor->getAvatarUniqueID() == id)
            return entry;
    }
    return nullptr;
}

QK_AvatarDatabaseEntry* QK_AvatarDatabaseEntryList::getAndRemoveEntry(const QK_AvatarDescComponent* component)
{
    if (!component)
        return nullptr;
    for (u32 i = 0; i < size(); ++i)
    {
        QK_AvatarDatabaseEntry* entry = (*this)[i];
        if (entry && entry->m_avatarDesc == component)
        {
            // The last entry moves into slot i, which would upset a continuing walk, so the method
            // returns at once.
            removeAtUnordered(i);
            return entry;
        }
    }
    return nullptr;
}

void QK_AvatarDatabaseEntryList::releaseList()
{
    // Walks by reference so that the slot itself is nulled, not a copy of the pointer.
    for (QK_AvatarDatabaseEntry*& entry : *this)
    {
        deleteCategory(entry);
        entry = nullptr;
    }
    clear();
}

} // namespace QAN
