/*
 * Guards two tables, actions by name and results by id, each with its own lock, and frees their
 * entries on destruction.
 */
#include "engine/AdaptersInterfaces/SmartGlassAdapter.h"

#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"

namespace QAN
{

SmartGlassAdapter::SmartGlassAdapter() = default;

SmartGlassAdapter::~SmartGlassAdapter()
{
    // The tables own what a platform put in them.
    {
        // The inner scope releases this lock before the second is taken, so the two are never held
        // together here.
        csAutoLock lock(m_nameToActionMapLock);
        for (auto& entry : m_nameToActionMap)
            deleteCategory(entry.second);
        m_nameToActionMap.clear();
    }
    csAutoLock lock(m_idToResultMapLock);
    for (auto& entry : m_idToResultMap)
        deleteCategory(entry.second);
    m_idToResultMap.clear();
}

SGDevice SmartGlassAdapter::getDevice(u32 index) const
{
    // An index past the end yields a default-constructed device.
    return index < MAX_DEVICES ? m_device[index] : SGDevice();
}

u32 SmartGlassAdapter::getActionCount()
{
    csAutoLock lock(m_nameToActionMapLock);
    return m_nameToActionMap.size();
}

u32 SmartGlassAdapter::getResultCount()
{
    csAutoLock lock(m_idToResultMapLock);
    return m_idToResultMap.size();
}

} // namespace QAN
