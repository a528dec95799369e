#pragma once

#include "core/Types.h"
#include "engine/resources/Resource.h"

namespace QAN
{

class Skeleton3D;
class ArchiveLinker;
class Platform;

// A 3D skeleton file as a resource: read on the loader thread, kept until the data is
// flushed. A missing, empty or damaged file leaves the empty Skeleton3D in place
// and the load reported as failed.
class Skeleton3DResource : public Resource
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Skeleton3DResource, Resource)

public:
    explicit Skeleton3DResource(const Path& path);
    explicit Skeleton3DResource(const URI& uri);
    ~Skeleton3DResource() override;

    // The resource loader's creator of this type (category mId_Resource).
    static Resource* create(const URI& uri);

    ResourceType getType() const override { return ResourceType_Skeleton3D; }
    bool tryLoadFile() override;
    bool tryLoadFileByPlatform(const Platform& platform);
    bool loadFile(const Path& path, const Platform& platform, int, int);
    void flushPhysicalData() override;

    ArchiveLinker* m_archiveLinker = nullptr;
    Skeleton3D* m_skeleton3D = nullptr;
    int m_canLoadBin = 1;
};

} // namespace QAN
