/*
 * Submits one fog box to the fog manager per batchPrimitives call. Loading and updating both grow
 * the actor's box by the unit box, and buildFogParam later takes that box as the fog's position,
 * along with the serialized distances, colours and offset.
 */
#include "engine/actors/components/fogBoxComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/ActorBoxUtils.h"
#include "engine/actors/components/ViewStateDigest.h"
#include "engine/display/FogManager.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(FogBoxComponent)
QAN_IMPLEMENT_CREATION(FogBoxComponent, mId_Serialization)

void FogBoxComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_attenuationDist);
        QAN_SERIALIZE_MEMBER(m_nearDistance);
        QAN_SERIALIZE_MEMBER(m_farDistance);
        QAN_SERIALIZE_MEMBER(m_nearColor);
        QAN_SERIALIZE_MEMBER(m_farColor);
        QAN_SERIALIZE_MEMBER(m_useNearOffset);
        QAN_SERIALIZE_MEMBER(m_ZWorldCliping);
    }
    serializer->closeCondition();
}

void FogBoxComponent::Update(f32)
{
    ActorBoxUtils::growActorBox(m_actor, ActorBoxUtils::unitBox());
}

void FogBoxComponent::onActorLoaded(HotReloadType)
{
    ActorBoxUtils::growActorBox(m_actor, ActorBoxUtils::unitBox());
}

void FogBoxComponent::buildFogParam(FogParam& param) const
{
    // Without an actor the position keeps the value FogParam was constructed with.
    if (m_actor)
        param.position = m_actor->getAABB();
    param.attenuation = m_attenuationDist;
    param.nearDist = m_nearDistance;
    param.nearColor = m_nearColor;
    param.farDist = m_farDistance;
    param.farColor = m_farColor;
    param.useNearOffset = m_useNearOffset;
    // The offset is copied even when m_useNearOffset is 0; the flag travels beside it.
    param.nearOffset = m_ZWorldCliping;
    // This comes last because it derives values from the fields set above.
    param.updateInternalValue();
}

void FogBoxComponent::batchPrimitives(const vector<View*>&)
{
    // The stream is ensured before the adapter test, so this happens even when there is no adapter
    // to take the box.
    ViewStateDigest::ensureStream();
    GFXAdapter* gfx = GFXAdapter::getptr();
    if (!gfx)
        return;
    FogParam param;
    buildFogParam(param);
    gfx->getFogManager().addFogBox(param);
}

QAN_IMPLEMENT_SERIALIZE(FogBoxComponent_Template)
QAN_IMPLEMENT_CREATION(FogBoxComponent_Template, mId_Serialization)

void FogBoxComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The template adds no data of its own; the fog settings are serialized with each component.
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
}

ActorComponent* FogBoxComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) FogBoxComponent();
}

} // namespace QAN
