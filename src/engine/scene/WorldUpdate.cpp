#include "engine/scene/WorldUpdate.h"

#include "core/memory/Memory.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

#include <new>

namespace QAN
{

void WorldUpdate::requestElement(Pickable* pickable)
{
    if (!pickable)
        return;
    WorldUpdateElement* element = new (MemoryId::mId_Scene) WorldUpdateElement();
    if (!element)
        return;
    element->m_obj = pickable;
    element->m_aabb = pickable->getAABB3d();
    element->m_updateGroup = UpdateGroup_Default;
    element->m_updateLayer = 0;
    const World* world = pickable->getWorld();
    element->m_allowUpdate = (world && world->getAllowUpdate()) ? 1 : 0;
    pickable->setWorldUpdateElement(element);
}

void WorldUpdate::releaseElement(Pickable* pickable)
{
    WorldUpdateElement* element = pickable ? pickable->getWorldUpdateElement() : nullptr;
    if (!element)
        return;
    unbindElementFromParent(element);
    unbindElementFromChildren(element);
    pickable->setWorldUpdateElement(nullptr);
    deleteCategory(element);
}

int WorldUpdate::registerElement(Pickable* pickable, int isSynchro)
{
    WorldUpdateElement* element = pickable ? pickable->getWorldUpdateElement() : nullptr;
    if (!element)
        return 0;
    element->m_isRegistered = 1;
    element->m_isSynchro = isSynchro ? 1 : 0;
    element->m_is2d = pickable->getIs2D() ? 1 : 0;
    element->m_aabb = pickable->getAABB3d();
    return 1;
}

void WorldUpdate::unregisterElement(Pickable* pickable)
{
    WorldUpdateElement* element = pickable ? pickable->getWorldUpdateElement() : nullptr;
    if (!element)
        return;
    element->m_isRegistered = 0;
    element->m_isSynchro = 0;
}

void WorldUpdate::checkRelocate(Pickable* pickable)
{
    WorldUpdateElement* element = pickable ? pickable->getWorldUpdateElement() : nullptr;
    if (element && element->m_isRegistered)
        element->m_aabb = pickable->getAABB3d();
}

void WorldUpdate::bindElement(WorldUpdateElement* parent, WorldUpdateElement* child)
{
    if (!parent || !child || parent == child || parent->m_updateLayer != child->m_updateLayer)
        return;
    if (child->m_bindParent == parent)
        return;
    if (child->m_bindParent)
        unbindElementFromParent(child);
    child->m_bindParent = parent;
    parent->m_bindChildren.push_back(child);
}

void WorldUpdate::unbindElement(WorldUpdateElement* parent, WorldUpdateElement* child)
{
    if (!parent || !child || child->m_bindParent != parent)
        return;
    child->m_bindParent = nullptr;
    const s32 index = parent->m_bindChildren.find(child);
    if (index >= 0)
        parent->m_bindChildren.removeAtUnordered(static_cast<u32>(index));
}

void WorldUpdate::unbindElementFromParent(WorldUpdateElement* child)
{
    if (child)
        unbindElement(child->m_bindParent, child);
}

void WorldUpdate::unbindElementFromChildren(WorldUpdateElement* element)
{
    if (!element)
        return;
    const vector<WorldUpdateElement*> children = element->m_bindChildren;
    for (WorldUpdateElement* child : children)
        unbindElement(element, child);
}

} // namespace QAN
