/*
 * Owns one Skeleton3D read from the resource's path: the load functions chain down to loadFile,
 * which replaces the held skeleton, and flushPhysicalData deletes it, on demand or from the
 * destructor.
 */
#include "engine/animation3D/Skeleton3DResource.h"

#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "engine/animation3D/Skeleton3D.h"

namespace QAN
{

Skeleton3DResource::Skeleton3DResource(const Path& path) : Skeleton3DResource(URI(path)) {}

Skeleton3DResource::Skeleton3DResource(const URI& uri) : Resource(uri) {}

Skeleton3DResource::~Skeleton3DResource()
{
    // Inside a destructor a virtual call resolves to this class's own version, so an override in a
    // derived class would not run here.
    flushPhysicalData();
}

Resource* Skeleton3DResource::create(const URI& uri)
{
    return new (MemoryId::mId_Resource) Skeleton3DResource(uri);
}

bool Skeleton3DResource::tryLoadFile()
{
    return tryLoadFileByPlatform(Platform::current());
}

// The load's own answer: a failed read is not reported as a loaded resource.
bool Skeleton3DResource::tryLoadFileByPlatform(const Platform& platform)
{
    return loadFile(getPath(), platform, 0, 0);
}

bool Skeleton3DResource::loadFile(const Path& path, const Platform& platform, int, int)
{
    flushPhysicalData();
    m_skeleton3D = new (MemoryId::mId_Mesh) Skeleton3D();
    return m_skeleton3D && m_skeleton3D->loadFile(path, platform, 0, 0);
}

void Skeleton3DResource::flushPhysicalData()
{
    deleteCategory(m_skeleton3D);
    m_skeleton3D = nullptr;
}

} // namespace QAN
