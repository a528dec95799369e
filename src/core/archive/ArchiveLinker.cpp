/*
 * Turns object addresses into small ids when writing and ids back into addresses when reading.
 * Each direction has its own map, and the ids pass through the archive, which must outlive this
 * object.
 */
#include "core/archive/ArchiveLinker.h"

#include "core/archive/ArchiveMemory.h"

namespace QAN
{

ArchiveLinker::ArchiveLinker(ArchiveMemory* archive)
    : m_pArchive(archive)
    , m_bReading(archive->isReading())
{
}

void ArchiveLinker::serialize(void* address)
{
    if (m_bReading)
    {
        u32 id = 0;
        m_pArchive->serialize(id);
        // Id 0 stands for null and a failed read yields 0: neither names an
        // object, so neither is recorded.
        if (id != 0 && !m_pArchive->hasError())
            m_References.Reference(id) = address;
    }
    else
    {
        u32 id = getId(address);
        m_pArchive->serialize(id);
    }
}

void* ArchiveLinker::getLink(u32 id) const
{
    const auto it = m_References.find(id);
    return it == m_References.end() ? nullptr : it->second;
}

u32 ArchiveLinker::getId(const void* address)
{
    if (!address)
        return 0;
    // A known address returns its existing entry, so addresses A, B, A get ids 1, 2, 1.
    const auto [it, inserted] = m_ids.insert(reinterpret_cast<uPtr>(address), m_nextId);
    if (inserted)
        ++m_nextId;
    return it->second;
}

void ArchiveLinker::reset(bool isReading)
{
    m_References.clear();
    m_ids.clear();
    // Restarts at 1 because 0 is reserved for null.
    m_nextId = 1;
    m_bReading = isReading;
}

} // namespace QAN
