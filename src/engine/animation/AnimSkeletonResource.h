#pragma once

#include "core/Types.h"
#include "engine/resources/Resource.h"

namespace QAN
{

class AnimSkeleton;
class Platform;

// A skeleton file as a resource: read on the loader thread by the animation
// manager for the current platform, kept until the data is flushed.
class AnimSkeletonResource : public Resource
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimSkeletonResource, Resource)

public:
    explicit AnimSkeletonResource(const Path& path);
    explicit AnimSkeletonResource(const URI& uri);
    ~AnimSkeletonResource() override;

    // The resource loader's creator of this type (category mId_Resource).
    static Resource* create(const URI& uri);

    ResourceType getType() const override { return ResourceType_AnimSkeleton; }
    bool tryLoadFile() override;
    bool tryLoadFileByPlatform(const Platform& platform);
    void flushPhysicalData() override;

    // Null until loaded; the main thread reads it once isPhysicallyLoaded().
    AnimSkeleton* getOwnerData() const { return m_pOwnerData; }

    AnimSkeleton* m_pOwnerData = nullptr;
    int m_canLoadBin = 1;
};

} // namespace QAN
