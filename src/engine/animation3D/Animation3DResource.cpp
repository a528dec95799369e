/*
 * Owns the Animation3D read from a clip file; the loading calls all end in loadFile, which
 * replaces the clip held so far.
 */
#include "engine/animation3D/Animation3DResource.h"

#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "engine/animation3D/Animation3D.h"

namespace QAN
{

Animation3DResource::Animation3DResource(const Path& path) : Animation3DResource(URI(path)) {}

Animation3DResource::Animation3DResource(const URI& uri) : Resource(uri) {}

Animation3DResource::~Animation3DResource()
{
    flushPhysicalData();
}

Resource* Animation3DResource::create(const URI& uri)
{
    return new (MemoryId::mId_Resource) Animation3DResource(uri);
}

bool Animation3DResource::tryLoadFile()
{
    return tryLoadFileByPlatform(Platform::current());
}

// The load's own answer: a failed read is not reported as a loaded resource.
bool Animation3DResource::tryLoadFileByPlatform(const Platform& platform)
{
    return loadFile(getPath(), platform, 0, 0);
}

bool Animation3DResource::loadFile(const Path& path, const Platform& platform, int, int)
{
    // The old clip goes first, because the next line overwrites the only pointer to it held here.
    flushPhysicalData();
    m_animation3D = new (MemoryId::mId_Animation) Animation3D();
    return m_animation3D && m_animation3D->loadFile(path, platform, 0, 0);
}

void Animation3DResource::flushPhysicalData()
{
    deleteCategory(m_animation3D);
    // Nulling the pointer keeps the destructor's flush, or the one at the next load, from deleting
    // the same clip twice.
    m_animation3D = nullptr;
}

} // namespace QAN
