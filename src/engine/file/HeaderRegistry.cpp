/*
 * Keeps one shared, reference-counted file table per bundle path and answers which bundle holds a
 * file. Users come in through add or acquire and leave through release, while cleanHeader marks a
 * table for deletion. Whichever of release and cleanHeader finds the table marked and unused
 * deletes it. Searches skip marked tables, though their present users keep them alive. Public
 * operations hold the lock throughout and return paths by value, so a result outlives the lock.
 */
#include "engine/file/HeaderRegistry.h"

#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"
#include "engine/file/FileManager.h"
#include "engine/file/SharableBundleHeader.h"

namespace QAN
{

HeaderRegistry::~HeaderRegistry()
{
    csAutoLock lock(m_cs);
    for (auto& element : m_registry)
        deleteCategory(element.second);
    m_registry.clear();
}

bool HeaderRegistry::add(const Path& bundle, SharableBundleHeader*& header)
{
    csAutoLock lock(m_cs);
    // Indexing creates a null slot for a new path, which the test below takes as "not registered
    // yet".
    SharableBundleHeader*& slot = m_registry[bundle];
    if (!slot)
    {
        slot = header;
        ++header->m_refCount;
        return true;
    }
    // If two copies of a bundle each decode a table, the second is deleted here and its caller
    // gets the first, now with a count of 2. The comparison spares a table that is handed in
    // again.
    if (slot != header)
        deleteCategory(header);
    header = slot;
    ++header->m_refCount;
    return false;
}

SharableBundleHeader* HeaderRegistry::acquire(const Path& bundle)
{
    csAutoLock lock(m_cs);
    auto it = m_registry.find(bundle);
    if (it == m_registry.end() || !it->second)
        return nullptr;
    // A delete-pending table is handed out too and stays pending until relist clears the mark.
    ++it->second->m_refCount;
    return it->second;
}

void HeaderRegistry::release(const Path& bundle)
{
    csAutoLock lock(m_cs);
    auto it = m_registry.find(bundle);
    if (it == m_registry.end() || !it->second)
        return;
    SharableBundleHeader* header = it->second;
    if (header->m_refCount > 0)
        --header->m_refCount;
    if (header->m_bDeletePending && header->m_refCount == 0 && !header->m_bPersitent)
    {
        // Deleted before the erase, as the map holds only a plain pointer and would not free the
        // table.
        deleteCategory(header);
        m_registry.erase(it);
    }
}

void HeaderRegistry::cleanHeader(const Path& bundle)
{
    csAutoLock lock(m_cs);
    auto it = m_registry.find(bundle);
    // A persistent table is not even marked, so clearPersistent has to come before this call for
    // the table to go.
    if (it == m_registry.end() || !it->second || it->second->m_bPersitent)
        return;
    it->second->m_bDeletePending = 1;
    if (it->second->m_refCount == 0)
    {
        deleteCategory(it->second);
        m_registry.erase(it);
    }
}

// Takes no lock: the caller must already hold m_cs.
Path HeaderRegistry::searchPriority(const Path& file, s32 prio) const
{
    if (m_registry.empty())
        return Path();
    auto it = m_registry.end();
    do
    {
        // Steps back before reading, because end() refers to no element; the empty test above
        // makes the first step valid.
        --it;
        const SharableBundleHeader* header = it->second;
        // A table whose bundle was unregistered only waits for its last
        // user: its files are no longer found.
        if (header && !header->m_bDeletePending && header->m_prio == prio && header->fileExists(file))
            return it->first;
    } while (it != m_registry.begin());
    return Path();
}

Path HeaderRegistry::searchFile(const Path& file) const
{
    csAutoLock lock(m_cs);
    // Patch is left out on purpose of this order: patch tables are found through searchPatch or by
    // naming that priority.
    for (s32 prio : {s32(FileManager::Highest), s32(FileManager::Normal), s32(FileManager::Lowest)})
    {
        Path found = searchPriority(file, prio);
        if (!found.isEmpty())
            return found;
    }
    return Path();
}

Path HeaderRegistry::searchFile(const Path& file, s32 prio) const
{
    csAutoLock lock(m_cs);
    return searchPriority(file, prio);
}

Path HeaderRegistry::searchPatch(const Path& file) const
{
    csAutoLock lock(m_cs);
    return searchPriority(file, s32(FileManager::Patch));
}

bool HeaderRegistry::anyHolds(const Path& file) const
{
    csAutoLock lock(m_cs);
    // Looks at every priority, patch tables included.
    for (const auto& element : m_registry)
        if (element.second && !element.second->m_bDeletePending && element.second->fileExists(file))
            return true;
    return false;
}

void HeaderRegistry::clearPersistent(const Path& bundle)
{
    csAutoLock lock(m_cs);
    auto it = m_registry.find(bundle);
    // Only drops the flag; the table stays until a later cleanHeader or release removes it.
    if (it != m_registry.end() && it->second)
        it->second->m_bPersitent = 0;
}

void HeaderRegistry::relist(const Path& bundle)
{
    csAutoLock lock(m_cs);
    auto it = m_registry.find(bundle);
    if (it != m_registry.end() && it->second)
        it->second->m_bDeletePending = 0;
}

s32 HeaderRegistry::getRefCount(const Path& bundle) const
{
    csAutoLock lock(m_cs);
    auto it = m_registry.find(bundle);
    return it != m_registry.end() && it->second ? it->second->m_refCount : 0;
}

u32 HeaderRegistry::size() const
{
    csAutoLock lock(m_cs);
    return m_registry.size();
}

} // namespace QAN
