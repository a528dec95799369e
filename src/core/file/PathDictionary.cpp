/*
 * Interns directory texts: the hash picks a bucket, the chain stored under that hash is searched
 * for the exact text, and a new entry is added when none matches. In acquireEntry the search, the
 * insertion and the reference for the caller happen under one lock hold.
 */
#include "core/file/PathDictionary.h"

#include "core/file/MapEntry.h"
#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"

#include <cstring>
#include <new>

namespace QAN
{

PathDictionary& PathDictionary::instance()
{
    // Placement into static storage that is never destroyed (see the header).
    alignas(PathDictionary) static unsigned char storage[sizeof(PathDictionary)];
    static PathDictionary* const dictionary = ::new (static_cast<void*>(storage)) PathDictionary();
    return *dictionary;
}

MapEntry* PathDictionary::acquireEntry(const char* directory, u32 hash)
{
    csAutoLock lock(m_lock);
    MapEntry* entry = getMapEntry_Unsafe(directory, hash);
    if (entry)
        entry->addRef();
    return entry;
}

MapEntry* PathDictionary::getMapEntry_Unsafe(const char* directory, u32 hash)
{
    // Hash 0x1234 goes to bucket 0x46: 0x1234 + 0x12 = 0x1246, of which the low byte is kept.
    map<u32, MapEntry*>& bucket = m_entries[getBucket(hash)];
    map<u32, MapEntry*>::iterator found = bucket.find(hash);
    MapEntry* last = nullptr;
    if (found != bucket.end())
        for (MapEntry* entry = found->second; entry; entry = entry->m_next)
        {
            // Exact bytes: the hash folds case, but a case-kept directory
            // names another place than its lower-case twin.
            if (strcmp(entry->m_content.cStr(), directory) == 0)
                return entry;
            last = entry;
        }

    MapEntry* entry = new (MemoryId::mId_FileSystem) MapEntry();
    if (!entry)
        return nullptr;
    const u32 length = static_cast<u32>(strlen(directory));
    entry->m_content.setText(directory, length);
    // A differing length means the text was not stored whole; the entry is dropped before it is
    // linked, so the table holds no partial directory.
    if (entry->m_content.getLen() != length)
    {
        deleteCategory(entry);
        return nullptr;
    }
    if (last)
        last->m_next = entry;
    else
        bucket.insert(hash, entry);
    return entry;
}

u32 PathDictionary::getEntryCount()
{
    csAutoLock lock(m_lock);
    u32 count = 0;
    // The chains are walked because a map's size would count colliding texts as one.
    for (const map<u32, MapEntry*>& bucket : m_entries)
        for (map<u32, MapEntry*>::const_iterator it = bucket.begin(); it != bucket.end(); ++it)
            for (const MapEntry* entry = it->second; entry; entry = entry->m_next)
                ++count;
    return count;
}

} // namespace QAN
