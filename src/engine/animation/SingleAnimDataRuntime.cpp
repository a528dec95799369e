/*
 * Picks an instance's animation by name; an index at or past the mesh's count becomes 0.
 */
#include "engine/animation/SingleAnimDataRuntime.h"

#include "engine/animation/AnimMeshVertex.h"

namespace QAN
{

void SingleAnimDataRuntime::setAnimByName(AnimMeshVertex* mesh, const StringID& name)
{
    u32 index = 0;
    if (mesh)
    {
        index = mesh->getAnimIndexByFriendly(name);
        if (index >= mesh->getAnimCount())
            index = 0;
    }
    setAnim(index);
}

} // namespace QAN
