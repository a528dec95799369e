/*
 * Ties an animation track's lifetime to its resource: the animation manager loads it, and flushing
 * or destroying the resource deletes it.
 */
#include "engine/animation/AnimTrackResource.h"

#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimTrack.h"

namespace QAN
{

AnimTrackResource::AnimTrackResource(const Path& path) : AnimTrackResource(URI(path)) {}

AnimTrackResource::AnimTrackResource(const URI& uri) : Resource(uri) {}

AnimTrackResource::~AnimTrackResource()
{
    // Inside a destructor the virtual call runs this class's own version.
    if (m_trackPtr)
        flushPhysicalData();
}

Resource* AnimTrackResource::create(const URI& uri)
{
    return new (MemoryId::mId_Resource) AnimTrackResource(uri);
}

bool AnimTrackResource::tryLoadFile()
{
    if (isPhysicallyLoaded() && m_trackPtr)
        return true;
    AnimManager* manager = AnimManager::getptr();
    return manager && manager->loadAnimTrack(this, getPath(), m_canLoadBin);
}

void AnimTrackResource::flushPhysicalData()
{
    deleteCategory(m_trackPtr);
    // Cleared so that the destructor does not delete the track again after a flush.
    m_trackPtr = nullptr;
}

} // namespace QAN
