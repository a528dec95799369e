#pragma once

#include "core/Types.h"
#include "engine/resources/Resource.h"

namespace QAN
{

class AnimMeshVertex;
class Platform;

// A baked animation mesh file as a resource: read on the loader thread,
// kept until the data is flushed. Loading again while loaded keeps it.
class AnimMeshVertexResource : public Resource
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimMeshVertexResource, Resource)

public:
    explicit AnimMeshVertexResource(const Path& path);
    explicit AnimMeshVertexResource(const URI& uri);
    ~AnimMeshVertexResource() override;

    // The resource loader's creator of this type (category mId_Resource).
    static Resource* create(const URI& uri);

    ResourceType getType() const override { return ResourceType_AnimMeshVertex; }
    bool tryLoadFile() override;
    void flushPhysicalData() override;

    // Null until loaded; the main thread reads it once isPhysicallyLoaded().
    AnimMeshVertex* getOwnerData() const { return m_pOwnerData; }

    AnimMeshVertex* m_pOwnerData = nullptr;
    int m_canLoadBin = 1;
};

} // namespace QAN
