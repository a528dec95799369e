#pragma once

#include "core/Types.h"
#include "engine/resources/Resource.h"

namespace QAN
{

class AnimTrack;
class Platform;

// An animation track file as a resource: the track is read on the loader
// thread by the animation manager and lives until the data is flushed.
// Loading again while loaded keeps the track. The class has no identity of
// its own: it answers as a Resource.
class AnimTrackResource : public Resource
{
public:
    explicit AnimTrackResource(const Path& path);
    explicit AnimTrackResource(const URI& uri);
    ~AnimTrackResource() override;

    // The resource loader's creator of this type (category mId_Resource).
    static Resource* create(const URI& uri);

    ResourceType getType() const override { return ResourceType_AnimTrack; }
    bool tryLoadFile() override;
    void flushPhysicalData() override;

    // Null until loaded; the main thread reads it once isPhysicallyLoaded().
    AnimTrack* getTrack() const { return m_trackPtr; }

    int m_canLoadBin = 1;
    AnimTrack* m_trackPtr = nullptr;
};

} // namespace QAN
