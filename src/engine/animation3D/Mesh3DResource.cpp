/*
 * Loads a mesh file and owns the resulting Mesh3D: both tryLoadFile calls end in loadFile, which
 * drops the old mesh before making and reading the new one.
 */
#include "engine/animation3D/Mesh3DResource.h"

#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "engine/animation3D/Mesh3D.h"

namespace QAN
{

Mesh3DResource::Mesh3DResource(const Path& path) : Mesh3DResource(URI(path)) {}

Mesh3DResource::Mesh3DResource(const URI& uri) : Resource(uri) {}

Mesh3DResource::~Mesh3DResource()
{
    flushPhysicalData();
}

Resource* Mesh3DResource::create(const URI& uri)
{
    return new (MemoryId::mId_Resource) Mesh3DResource(uri);
}

bool Mesh3DResource::tryLoadFile()
{
    return tryLoadFileByPlatform(Platform::current());
}

// The load's own answer: a failed read is not reported as a loaded resource.
bool Mesh3DResource::tryLoadFileByPlatform(const Platform& platform)
{
    return loadFile(getPath(), platform, 0, 0);
}

bool Mesh3DResource::loadFile(const Path& path, const Platform& platform, int, int)
{
    // Reloading deletes the previous Mesh3D first, so a pointer taken from m_mesh3D before this
    // call dangles afterwards.
    flushPhysicalData();
    m_mesh3D = new (MemoryId::mId_Mesh) Mesh3D();
    return m_mesh3D && m_mesh3D->loadFile(path, platform, 0, 0);
}

void Mesh3DResource::flushPhysicalData()
{
    deleteCategory(m_mesh3D);
    m_mesh3D = nullptr;
}

} // namespace QAN
