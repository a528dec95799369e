/*
 * Supplies the default load and delete hooks of a template, which do nothing, and manages the
 * resource container that derived templates acquire and release around their use.
 */
#include "engine/TemplateManager/TemplateObj.h"

#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/ResourceManager.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(TemplateObj)

void TemplateObj::SerializeImpl(CSerializerObject*, u32) {}

bool TemplateObj::onTemplateLoaded(int)
{
    return true;
}

void TemplateObj::onTemplateDelete(int) {}

void TemplateObj::acquireResourceContainer(int keep)
{
    if (keep)
        return;
    m_resContainer = new (MemoryId::mId_Resource) ResourceContainer();
    if (m_resContainer)
        if (ResourceManager* manager = ResourceManager::getptr())
            manager->registerResourceContainer(m_resContainer, "");
}

void TemplateObj::releaseResourceContainer(int keep)
{
    if (!m_resContainer)
        return;
    // With keep set the emptied container stays registered, and acquireResourceContainer with the
    // same flag makes no new one, so the same pointer serves the reload.
    m_resContainer->clear();
    if (keep)
        return;
    // Unregistered before it is deleted, so that the manager is not left with a pointer to freed
    // memory.
    if (ResourceManager* manager = ResourceManager::getptr())
        manager->unregisterResourceContainer(m_resContainer);
    deleteCategory(m_resContainer);
    m_resContainer = nullptr;
}

ResourceID TemplateObj::addResource(ResourceType type, const Path& path)
{
    if (!m_resContainer)
        return ResourceID::Invalid;
    return m_resContainer->addResourceFromURI(type, URI(path));
}

void TemplateObj::removeResource(const ResourceID& id)
{
    if (m_resContainer)
        m_resContainer->removeResource(id);
}

} // namespace QAN
