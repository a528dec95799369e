#pragma once

#include "core/Types.h"
#include "engine/resources/Resource.h"

namespace QAN
{

class Mesh3D;
class ArchiveLinker;
class Platform;

// A 3D mesh file as a resource: read on the loader thread, kept until the data is
// flushed. A missing, empty or damaged file leaves the empty Mesh3D in place
// and the load reported as failed.
class Mesh3DResource : public Resource
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Mesh3DResource, Resource)

public:
    explicit Mesh3DResource(const Path& path);
    explicit Mesh3DResource(const URI& uri);
    ~Mesh3DResource() override;

    // The resource loader's creator of this type (category mId_Resource).
    static Resource* create(const URI& uri);

    ResourceType getType() const override { return ResourceType_Mesh3D; }
    bool tryLoadFile() override;
    bool tryLoadFileByPlatform(const Platform& platform);
    bool loadFile(const Path& path, const Platform& platform, int, int);
    void flushPhysicalData() override;

    ArchiveLinker* m_archiveLinker = nullptr;
    Mesh3D* m_mesh3D = nullptr;
    int m_canLoadBin = 1;
};

} // namespace QAN
