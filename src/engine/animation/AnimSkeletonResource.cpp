/*
 * Loads and frees a skeleton through the animation manager, for the running platform or one the
 * caller names. A load reports the manager's own result, and fails when there is no manager.
 */
#include "engine/animation/AnimSkeletonResource.h"

#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimSkeleton.h"

namespace QAN
{

AnimSkeletonResource::AnimSkeletonResource(const Path& path) : AnimSkeletonResource(URI(path)) {}

AnimSkeletonResource::AnimSkeletonResource(const URI& uri) : Resource(uri) {}

// A resource destroyed while still holding its data frees it too.
AnimSkeletonResource::~AnimSkeletonResource()
{
    flushPhysicalData();
}

Resource* AnimSkeletonResource::create(const URI& uri)
{
    return new (MemoryId::mId_Resource) AnimSkeletonResource(uri);
}

bool AnimSkeletonResource::tryLoadFile()
{
    return tryLoadFileByPlatform(Platform::current());
}

bool AnimSkeletonResource::tryLoadFileByPlatform(const Platform& platform)
{
    AnimManager* manager = AnimManager::getptr();
    return manager && manager->loadAnimSkeleton(this, getPath(), platform, m_canLoadBin);
}

void AnimSkeletonResource::flushPhysicalData()
{
    deleteCategory(m_pOwnerData);
    // Cleared so that a later flush, such as the destructor's after an explicit one, does not see
    // the freed skeleton.
    m_pOwnerData = nullptr;
}

} // namespace QAN
