#include "engine/resources/ResourceContainer.h"

#include "engine/resources/Resource.h"
#include "engine/resources/ResourceManager.h"

namespace QAN
{

namespace
{
// First equal entry overwritten by the last one; false when absent.
template <typename T>
bool containerRemoveFirst(vector<T>& items, const T& value)
{
    const s32 index = items.find(value);
    if (index < 0)
        return false;
    items[u32(index)] = items.back();
    items.removeAt(items.size() - 1);
    return true;
}

bool containerHasId(const vector<u32>& ids, u32 id)
{
    return ids.find(id) >= 0;
}

ResourceContainer* containerById(u32 id)
{
    ResourceManager* manager = ResourceManager::getptr();
    return manager ? manager->getResourceContainer(id) : nullptr;
}

bool resourceIsReady(const ResourceID& id)
{
    const Resource* resource = id.getResource();
    return resource->getState() == Resource::State_Idle && resource->isPhysicallyLoaded() &&
           resource->getPhysicClients() > 0;
}
} // namespace

ResourceID ResourceContainer::addResourceFromURI(ResourceType type, const URI& uri)
{
    ResourceManager* manager = ResourceManager::getptr();
    const ResourceID id = manager ? manager->newResourceFromURI(type, uri) : ResourceID::Invalid;
    if (id.isValid())
        newResource(id);
    return id;
}

void ResourceContainer::addResourceFromResId(ResourceID id)
{
    ResourceManager* manager = ResourceManager::getptr();
    if (!id.isValid() || !manager)
        return;
    manager->newResourceRequest(id);
    newResource(id);
}

void ResourceContainer::newResource(const ResourceID& id)
{
    m_resources.push_back(id);
    if (ResourceManager* manager = ResourceManager::getptr())
        for (u32 i = 0; i < m_loadRequests; ++i)
            manager->loadResource(id);
    if (m_isLoaded && !id.getResource()->isPhysicallyLoaded())
    {
        m_isLoaded = 0;
        setUnloadedParentRecursive();
    }
}

void ResourceContainer::removeResource(ResourceID id)
{
    if (m_resources.find(id) < 0)
        return;
    if (ResourceManager* manager = ResourceManager::getptr())
    {
        for (u32 i = 0; i < m_loadRequests; ++i)
            manager->unloadResource(id);
        manager->releaseResource(id);
    }
    containerRemoveFirst(m_resources, id);
}

void ResourceContainer::loadResources()
{
    m_isLoaded = 1;
    ++m_loadRequests;
    if (ResourceManager* manager = ResourceManager::getptr())
    {
        for (const ResourceID& id : m_resources)
        {
            manager->loadResource(id);
            if (!id.getResource()->isPhysicallyLoaded())
                m_isLoaded = 0;
        }
    }
    for (u32 childId : m_childs)
    {
        if (ResourceContainer* child = containerById(childId))
        {
            child->loadResources();
            if (!child->m_isLoaded)
                m_isLoaded = 0;
        }
    }
}

void ResourceContainer::unloadResources()
{
    if (m_loadRequests == 0)
        return;
    --m_loadRequests;
    if (ResourceManager* manager = ResourceManager::getptr())
        for (const ResourceID& id : m_resources)
            manager->unloadResource(id);
    for (u32 childId : m_childs)
        if (ResourceContainer* child = containerById(childId))
            child->unloadResources();
    if (m_loadRequests == 0)
        m_isLoaded = 0;
}

void ResourceContainer::updateLoaded()
{
    if (m_loadRequests == 0 || m_isLoaded)
        return;
    m_isLoaded = 1;
    for (const ResourceID& id : m_resources)
    {
        if (!resourceIsReady(id))
        {
            m_isLoaded = 0;
            break;
        }
    }
    for (u32 childId : m_childs)
    {
        ResourceContainer* child = containerById(childId);
        if (!child)
            continue;
        child->updateLoaded();
        if (!child->m_isLoaded)
        {
            m_isLoaded = 0;
            return;
        }
    }
}

bool ResourceContainer::hasChild(const ResourceContainer* child) const
{
    return child && containerHasId(m_childs, child->m_id);
}

void ResourceContainer::addChild(const ResourceContainer* constChild)
{
    if (!constChild)
        return;
    // Children are found again by id, as mutable containers of the manager.
    ResourceContainer* child = containerById(constChild->m_id);
    if (!child)
        return;
    m_childs.push_back(child->m_id);
    child->m_parents.push_back(m_id);
    for (u32 i = 0; i < m_loadRequests; ++i)
        child->loadResources();
    if (m_isLoaded && !child->m_isLoaded)
    {
        m_isLoaded = 0;
        setUnloadedParentRecursive();
    }
}

void ResourceContainer::removeChild(const ResourceContainer* constChild)
{
    if (!constChild)
        return;
    ResourceContainer* child = containerById(constChild->m_id);
    if (!child)
        return;
    if (containerHasId(m_childs, child->m_id))
    {
        for (u32 i = 0; i < m_loadRequests; ++i)
            child->unloadResources();
        containerRemoveFirst(m_childs, child->m_id);
    }
    containerRemoveFirst(child->m_parents, m_id);
}

void ResourceContainer::removeFromParents()
{
    while (!m_parents.empty())
    {
        const u32 parentId = m_parents[0];
        if (ResourceContainer* parent = containerById(parentId))
        {
            if (containerHasId(parent->m_childs, m_id))
            {
                for (u32 i = 0; i < parent->m_loadRequests; ++i)
                    unloadResources();
                containerRemoveFirst(parent->m_childs, m_id);
            }
        }
        containerRemoveFirst(m_parents, parentId);
    }
}

void ResourceContainer::removeChildren()
{
    while (!m_childs.empty())
    {
        const u32 childId = m_childs[0];
        if (ResourceContainer* child = containerById(childId))
        {
            for (u32 i = 0; i < m_loadRequests; ++i)
                child->unloadResources();
            containerRemoveFirst(child->m_parents, m_id);
        }
        containerRemoveFirst(m_childs, childId);
    }
}

void ResourceContainer::clear()
{
    if (ResourceManager* manager = ResourceManager::getptr())
    {
        for (const ResourceID& id : m_resources)
        {
            for (u32 i = 0; i < m_loadRequests; ++i)
                manager->unloadResource(id);
            manager->releaseResource(id);
        }
    }
    for (u32 childId : m_childs)
    {
        ResourceContainer* child = containerById(childId);
        if (child && containerHasId(child->m_parents, m_id))
        {
            for (u32 i = 0; i < m_loadRequests; ++i)
                child->unloadResources();
            containerRemoveFirst(child->m_parents, m_id);
        }
    }
    m_isLoaded = 0;
    m_resources.clear();
    m_childs.clear();
}

void ResourceContainer::setUnloadedParentRecursive()
{
    for (u32 parentId : m_parents)
    {
        if (ResourceContainer* parent = containerById(parentId))
        {
            parent->m_isLoaded = 0;
            parent->setUnloadedParentRecursive();
        }
    }
}

} // namespace QAN
