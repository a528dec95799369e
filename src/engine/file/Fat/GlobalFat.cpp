/*
 * Keeps an ordered list of owned tables and answers lookups with the first table that knows the
 * file. load decodes without the lock and takes it only to read the signature and to append;
 * unload unlinks under the lock and deletes after it, so slow work does not hold up lookups.
 */
#include "engine/file/Fat/GlobalFat.h"

#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"
#include "engine/file/Fat/FatBase.h"

namespace QAN
{

GlobalFat::GlobalFat() = default;

GlobalFat::~GlobalFat()
{
    csAutoLock lock(m_fatListLock);
    for (FatBase* table : m_fatList)
        deleteCategory(table);
    m_fatList.clear();
}

bool GlobalFat::load(const Path& path, int append)
{
    FatBase* table = new (MemoryId::mId_FileSystem) FatBase();
    if (!table)
        return false;
    u32 expectedSignature = 0;
    {
        csAutoLock lock(m_fatListLock);
        // An appended table is checked against this value, so the base table has to be loaded
        // first.
        expectedSignature = m_engineSignature;
    }
    // Decoded outside the lock: lookups go on meanwhile.
    const bool loaded = table->load(path, expectedSignature, append);
    return insert(table, loaded, append);
}

// Takes ownership of the table in both cases: the list keeps it, or it is deleted here.
bool GlobalFat::insert(FatBase* table, bool loaded, int append)
{
    if (!loaded)
    {
        deleteCategory(table);
        return false;
    }
    csAutoLock lock(m_fatListLock);
    m_fatList.push_back(table);
    if (!append)
        m_engineSignature = table->getEngineSignature();
    return true;
}

bool GlobalFat::unload(const Path& path)
{
    FatBase* detached = nullptr;
    {
        csAutoLock lock(m_fatListLock);
        for (u32 i = 0; i < m_fatList.size(); ++i)
        {
            if (m_fatList[i]->isFat(path))
            {
                detached = m_fatList[i];
                m_fatList.removeAt(i);
                break;
            }
        }
    }
    if (!detached)
        return false;
    // No lookup can still be using the table: each holds the lock for its whole scan, and the
    // table left the list under it.
    deleteCategory(detached);
    return true;
}

Path GlobalFat::findBundleContaining(const Path& file) const
{
    csAutoLock lock(m_fatListLock);
    for (const FatBase* table : m_fatList)
    {
        Path bundle = table->findBundleContaining(file);
        if (!bundle.isEmpty())
            return bundle;
    }
    return Path::EmptyPath;
}

u32 GlobalFat::getEngineSignature() const
{
    csAutoLock lock(m_fatListLock);
    return m_engineSignature;
}

u32 GlobalFat::getTableCount() const
{
    csAutoLock lock(m_fatListLock);
    return m_fatList.size();
}

} // namespace QAN
