/*
 * Holds one AnimMeshVertex read from the resource's file. tryLoadFile publishes the mesh in
 * m_pOwnerData only when its read has succeeded, and flushPhysicalData frees it and resets the
 * pointer, so the flush in the destructor cannot free the same mesh twice.
 */
#include "engine/animation/AnimMeshVertexResource.h"

#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimMeshVertex.h"

namespace QAN
{

AnimMeshVertexResource::AnimMeshVertexResource(const Path& path) : AnimMeshVertexResource(URI(path)) {}

AnimMeshVertexResource::AnimMeshVertexResource(const URI& uri) : Resource(uri) {}

// A resource destroyed while still holding its data frees it too.
AnimMeshVertexResource::~AnimMeshVertexResource()
{
    flushPhysicalData();
}

Resource* AnimMeshVertexResource::create(const URI& uri)
{
    return new (MemoryId::mId_Resource) AnimMeshVertexResource(uri);
}

bool AnimMeshVertexResource::tryLoadFile()
{
    if (isPhysicallyLoaded() && m_pOwnerData)
        return true;
    // Read through a local pointer, so getOwnerData does not expose a half-read mesh and a failed
    // one can be freed here.
    AnimMeshVertex* mesh = new (MemoryId::mId_Animation) AnimMeshVertex();
    if (!mesh->loadFile(getPath(), Platform::current(), m_canLoadBin, 1))
    {
        deleteCategory(mesh);
        return false;
    }
    m_pOwnerData = mesh;
    return true;
}

void AnimMeshVertexResource::flushPhysicalData()
{
    deleteCategory(m_pOwnerData);
    m_pOwnerData = nullptr;
}

} // namespace QAN
