#include "engine/resources/ResourceLoader.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/resources/EmptyResource.h"

#include <atomic>

namespace QAN
{

namespace
{
std::atomic<ResourceLoader::CreateFunction> s_resourceCreators[ResourceType_Count];
std::atomic<ResourceLoader::CreateFunction> s_emptyImageCreator{nullptr};

Resource* createBuiltInEmptyImage(const URI& uri)
{
    return new (MemoryId::mId_Resource) EmptyResource(uri);
}
} // namespace

void ResourceLoader::registerCreator(ResourceType type, CreateFunction create)
{
    if (u32(type) < ResourceType_Count)
        s_resourceCreators[type] = create;
}

ResourceLoader::CreateFunction ResourceLoader::getCreator(ResourceType type)
{
    return u32(type) < ResourceType_Count ? s_resourceCreators[type].load() : nullptr;
}

void ResourceLoader::registerEmptyImageCreator(CreateFunction create)
{
    s_emptyImageCreator = create;
}

Resource* ResourceLoader::create(ResourceType type, const URI& uri) const
{
    const CreateFunction create = getCreator(type);
    if (!create)
    {
        QAN_LOG_ERROR_ONCE("ResourceLoader: no class is installed for resource type %u", u32(type));
        return nullptr;
    }
    return create(uri);
}

Resource* ResourceLoader::createEmptyImage(const URI& uri) const
{
    const CreateFunction create = s_emptyImageCreator.load();
    return create ? create(uri) : createBuiltInEmptyImage(uri);
}

} // namespace QAN
