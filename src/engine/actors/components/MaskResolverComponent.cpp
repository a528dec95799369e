/*
 * Feeds a mask resolve primitive with its settings and queues it for drawing. The two resolve
 * flags come from the template once, when the actor loads, while the clear and blur settings
 * belong to the component and are copied over at each batch. Both loading and updating grow the
 * actor's box by a unit box.
 */
#include "engine/actors/components/MaskResolverComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/ActorBoxUtils.h"
#include "engine/actors/components/ViewStateDigest.h"
#include "engine/display/GFX_ZlistManager.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(MaskResolverComponent)
QAN_IMPLEMENT_CREATION(MaskResolverComponent, mId_Serialization)

MaskResolverComponent::MaskResolverComponent()
{
    // Starting values for the primitive. The clear and blur ones last only until the first batch
    // with an actor, which overwrites them from the component's own members; the inverted flag is
    // set nowhere else in this class.
    MaskResolvePrimitive& p = m_maskResolvePrimitive;
    p.m_resolveFrontLightBufferInverted = 0;
    p.m_resolveFrontLightBuffer = 1;
    p.m_resolveBackLightBuffer = 1;
    p.m_clearFrontLight = 0;
    p.m_clearBackLight = 0;
    p.m_clearFrontLightColor = Color(1.0f, 0.0f, 0.0f, 0.0f);
    p.m_clearBackLightColor = Color(1.0f, 0.0f, 0.0f, 0.0f);
    p.m_blurFrontLightBuffer = 0;
    p.m_blurBackLightBuffer = 0;
    p.m_blurQuality = 1;
    p.m_blurSize = 8;
}

void MaskResolverComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    QAN_SERIALIZE_MEMBER(m_clearFrontLight);
    QAN_SERIALIZE_MEMBER(m_clearFrontLightColor);
    QAN_SERIALIZE_MEMBER(m_clearBackLight);
    QAN_SERIALIZE_MEMBER(m_clearBackLightColor);
    QAN_SERIALIZE_MEMBER(m_blurFrontLightBuffer);
    QAN_SERIALIZE_MEMBER(m_blurBackLightBuffer);
    QAN_SERIALIZE_MEMBER(m_blurQuality);
    QAN_SERIALIZE_MEMBER(m_blurSize);
}

void MaskResolverComponent::Update(f32)
{
    ActorBoxUtils::growActorBox(m_actor, ActorBoxUtils::unitBox());
}

void MaskResolverComponent::onActorLoaded(HotReloadType)
{
    // Without a template both resolve flags keep the constructor's value of 1.
    if (const auto* tpl = static_cast<const MaskResolverComponent_Template*>(m_template))
    {
        m_maskResolvePrimitive.m_resolveFrontLightBuffer = tpl->m_resolveFrontLightBuffer;
        m_maskResolvePrimitive.m_resolveBackLightBuffer = tpl->m_resolveBackLightBuffer;
    }
    ActorBoxUtils::growActorBox(m_actor, ActorBoxUtils::unitBox());
}

void MaskResolverComponent::batchPrimitives(const vector<View*>& views)
{
    // Runs before the actor test, so it happens even when nothing is queued.
    ViewStateDigest::ensureStream();
    if (!m_actor)
        return;
    // Copying at each batch lets a change to the component's members show at the next draw without
    // a reload. The resolve flags are left out because onActorLoaded owns them.
    MaskResolvePrimitive& p = m_maskResolvePrimitive;
    p.m_clearFrontLight = m_clearFrontLight;
    p.m_clearFrontLightColor = m_clearFrontLightColor;
    p.m_clearBackLight = m_clearBackLight;
    p.m_clearBackLightColor = m_clearBackLightColor;
    p.m_blurFrontLightBuffer = m_blurFrontLightBuffer;
    p.m_blurBackLightBuffer = m_blurBackLightBuffer;
    p.m_blurQuality = m_blurQuality;
    p.m_blurSize = m_blurSize;
    // The actor's z is the sort depth, so moving the actor in z changes where in the draw the
    // resolve takes place.
    AddPrimitiveInZList<0>(views, &p, m_actor->getPos().m_z, m_actor->getRef());
}

QAN_IMPLEMENT_SERIALIZE(MaskResolverComponent_Template)
QAN_IMPLEMENT_CREATION(MaskResolverComponent_Template, mId_Serialization)

void MaskResolverComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // No base part: the stored data begins with the flags.
    QAN_SERIALIZE_MEMBER(m_resolveFrontLightBuffer);
    if (serializer->meetsConditionFlags(flags, 0x100))
        QAN_SERIALIZE_MEMBER(m_resolveFrontLightBuffer);
    serializer->closeCondition();
    QAN_SERIALIZE_MEMBER(m_resolveBackLightBuffer);
}

ActorComponent* MaskResolverComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) MaskResolverComponent();
}

} // namespace QAN
