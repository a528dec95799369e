/*
 * Sends the actor's three clear colours to the graphics adapter when the component is drawn.
 * needsDraw and needsDraw2D split on whether the actor is 2D, so that only 3D actors reach the
 * batch method that sends colours. The actor's box is grown by the unit box on load and at each
 * update.
 */
#include "engine/actors/components/ClearColorComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/ActorBoxUtils.h"
#include "engine/actors/components/ViewStateDigest.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(ClearColorComponent)
QAN_IMPLEMENT_CREATION(ClearColorComponent, mId_Serialization)

void ClearColorComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    QAN_SERIALIZE_MEMBER(m_clearColor);
    QAN_SERIALIZE_MEMBER(m_clearFrontLightColor);
    QAN_SERIALIZE_MEMBER(m_clearBackLightColor);
}

bool ClearColorComponent::needsDraw() const
{
    // A component without an actor counts as 3D here; batchPrimitives then returns before it sends
    // colours.
    return !m_actor || !m_actor->getIs2D();
}

bool ClearColorComponent::needsDraw2D() const
{
    return m_actor && m_actor->getIs2D();
}

void ClearColorComponent::Update(f32)
{
    ActorBoxUtils::growActorBox(m_actor, ActorBoxUtils::unitBox());
}

void ClearColorComponent::onActorLoaded(HotReloadType)
{
    // Done here as well as in Update, so that the box is already grown before the first update.
    ActorBoxUtils::growActorBox(m_actor, ActorBoxUtils::unitBox());
}

void ClearColorComponent::batchPrimitives(const vector<View*>&)
{
    ViewStateDigest::ensureStream();
    GFXAdapter* gfx = GFXAdapter::getptr();
    if (!gfx || !m_actor)
        return;
    // The three colours go out with the same z, so they compete with other actors at the same
    // priority.
    const f32 z = m_actor->getPos().m_z;
    gfx->setClearColor(m_clearColor, z);
    gfx->setFrontLightClearColor(m_clearFrontLightColor, z);
    gfx->setBackLightClearColor(m_clearBackLightColor, z);
}

QAN_IMPLEMENT_SERIALIZE(ClearColorComponent_Template)
QAN_IMPLEMENT_CREATION(ClearColorComponent_Template, mId_Serialization)

void ClearColorComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
}

ActorComponent* ClearColorComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) ClearColorComponent();
}

} // namespace QAN
