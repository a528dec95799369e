/*
 * Follows references from one object to others: to a polyline's edge, to a bound child to detach,
 * and through linked or bound children one at a time. Both iterators hold a cursor and the child
 * count from construction; each call moves on past entries that give no result, and null means the
 * walk is over.
 */
#include "gameplay/AI/Utils/AIUtils.h"

#include "engine/actors/Actor.h"
#include "engine/physics/PolyLine.h"
#include "engine/scene/SceneObjectPathUtils.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/WorldUpdate.h"
#include "gameplay/Components/Common/LinkComponent.h"

namespace QAN
{

void AIUtils::getPolyLine(ObjectRef polyRef, u32 edgeIndex, PolyLine*& polyLine, const PolyLineEdge*& edge)
{
    polyLine = DynamicCast<PolyLine>(polyRef.getObject());
    edge = (polyLine && edgeIndex < polyLine->getVectorsCount()) ? &polyLine->getEdgeAt(edgeIndex) : nullptr;
}

void AIUtils::unbindChild(Pickable* parent, Pickable* child)
{
    WorldManager* manager = WorldManager::getptr();
    if (!manager || !parent || !child)
        return;
    manager->getWorldUpdate().unbindElement(parent->getWorldUpdateElement(), child->getWorldUpdateElement());
}

// A reference that gives no pickable reaches the other overload as null and is ignored there.
void AIUtils::unbindChild(Pickable* parent, const ObjectRef& child)
{
    unbindChild(parent, DynamicCast<Pickable>(child.getObject()));
}

// A null component gives a count of 0, so getNextActor ends on its first test without reading the
// pointer.
AIUtils::LinkIterator::LinkIterator(const LinkComponent* linkComponent, int /*unused*/)
    : m_linkComponent(linkComponent), m_childrenCount(linkComponent ? linkComponent->m_children.size() : 0)
{
}

Pickable* AIUtils::LinkIterator::getNextActor()
{
    // The list may have shrunk since construction.
    while (m_i < m_childrenCount && m_i < m_linkComponent->m_children.size())
    {
        // The cursor advances before the path is resolved, so an entry that fails is not tried
        // again.
        const ObjectPath& path = m_linkComponent->m_children[m_i++].m_childPath;
        const Actor* owner = m_linkComponent->GetActor();
        Pickable* found = path.m_absolute ? SceneObjectPathUtils::getObjectFromAbsolutePath(path)
                                          : SceneObjectPathUtils::getObjectFromRelativePath(owner, path);
        if (found && found->getObjectType() == BaseObject::eActor)
            return found;
    }
    return nullptr;
}

AIUtils::ActorBindIterator::ActorBindIterator(const Actor* actor, int /*unused*/)
    : m_actor(actor), m_childrenCount(actor ? actor->getChildrenBindHandler().getChildren().size() : 0)
{
}

BaseObject* AIUtils::ActorBindIterator::getNextChild()
{
    // As above, the live size is checked beside the stored count, since a child may be unbound
    // between calls.
    while (m_i < m_childrenCount && m_i < m_actor->getChildrenBindHandler().getChildren().size())
        if (BaseObject* child = m_actor->getChildrenBindHandler().getChildren()[m_i++].getObject())
            return child;
    return nullptr;
}

} // namespace QAN
