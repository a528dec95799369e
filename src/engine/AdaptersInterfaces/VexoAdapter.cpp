#include "engine/AdaptersInterfaces/VexoAdapter.h"

#include "core/memory/Memory.h"

namespace QAN
{

VexoAdapter* VexoAdapter::create()
{
    VexoAdapter* adapter = getptr();
    if (!adapter)
        adapter = new (MemoryId::mId_Singleton) VexoAdapter();
    if (adapter)
        adapter->m_created = 1;
    return adapter;
}

void VexoAdapter::update(f32 dt)
{
    if (m_created)
        m_time += dt;
}

void VexoAdapter::render()
{
    if (m_created)
        ++m_renders;
}

} // namespace QAN
