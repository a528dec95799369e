#pragma once

#include "core/Types.h"
#include "engine/resources/Resource.h"

namespace QAN
{

class Animation3D;
class ArchiveLinker;
class Platform;

// A 3D clip file as a resource: read on the loader thread, kept until the data is
// flushed. A missing, empty or damaged file leaves the empty Animation3D in place
// and the load reported as failed.
class Animation3DResource : public Resource
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Animation3DResource, Resource)

public:
    explicit Animation3DResource(const Path& path);
    explicit Animation3DResource(const URI& uri);
    ~Animation3DResource() override;

    // The resource loader's creator of this type (category mId_Resource).
    static Resource* create(const URI& uri);

    ResourceType getType() const override { return ResourceType_Animation3D; }
    bool tryLoadFile() override;
    bool tryLoadFileByPlatform(const Platform& platform);
    bool loadFile(const Path& path, const Platform& platform, int, int);
    void flushPhysicalData() override;

    ArchiveLinker* m_archiveLinker = nullptr;
    Animation3D* m_animation3D = nullptr;
    int m_canLoadBin = 1;
};

} // namespace QAN
