#include "engine/actors/components/graphiccomponent.h"

#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/GraphicComponent_Template.h"
#include "gameplay/Events/GameplayEvents.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(GraphicComponent)

void GraphicComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
        {
            QAN_SERIALIZE_MEMBER(m_primitiveParam.m_colorFactor);
            QAN_SERIALIZE_MEMBER(m_primitiveParam.m_colorFog);
            QAN_SERIALIZE_MEMBER(m_primitiveParam.m_useStaticFog);
            QAN_SERIALIZE_MEMBER(m_primitiveParam.m_renderInReflection);
            serializer->closeCondition();
        }
        QAN_SERIALIZE_OBJECT(m_primitiveParam);
        QAN_SERIALIZE_MEMBER(m_colorComputerTagId);
        QAN_SERIALIZE_MEMBER(m_renderInTarget);
        QAN_SERIALIZE_MEMBER(m_disableLight);
        QAN_SERIALIZE_MEMBER(m_disableShadow);
    }
    serializer->closeCondition();
}

const GraphicComponent_Template* GraphicComponent::getGraphicTemplate() const
{
    return DynamicCast<GraphicComponent_Template>(m_template);
}

void GraphicComponent::onActorLoaded(HotReloadType)
{
    if (const GraphicComponent_Template* t = getGraphicTemplate())
    {
        if (m_disableLight == -1 || t->m_forceDisableLight)
            m_disableLight = t->m_disableLight;
        if (t->m_patchLevel != 0)
            m_hDiv = m_vDiv = t->m_patchLevel;
        else
        {
            m_hDiv = t->m_hDiv;
            m_vDiv = t->m_vDiv;
        }
    }
    if (m_actor)
        m_actor->registerEvent(EventShow::GetClassCRCStatic(), this);
}

void GraphicComponent::processAlpha(f32 dt)
{
    if (m_faidingValue <= 0.0f || m_faidingTime <= 0.0f)
        return;
    m_faidingValue -= dt;
    if (m_faidingValue <= 0.0f)
    {
        m_alpha = m_alphaDst;
        // Pausing wins: an actor asked to do both is only disabled.
        if (m_actor && m_pauseOnFade)
            m_actor->disable();
        else if (m_actor && m_destroyOnFade)
            m_actor->requestDestruction();
        return;
    }
    m_alpha = m_alphaSrc + (1.0f - m_faidingValue / m_faidingTime) * (m_alphaDst - m_alphaSrc);
}

void GraphicComponent::reset()
{
    m_alpha = 1.0f;
    m_faidingTime = 0.0f;
    m_faidingValue = 0.0f;
}

void GraphicComponent::onEvent(Event* event)
{
    const auto* show = DynamicCast<EventShow>(event);
    if (!show)
        return;
    m_alphaSrc = m_alpha;
    m_alphaDst = show->m_alpha;
    m_faidingTime = show->m_transitionTime;
    // A time of 0 sets the alpha at once and, the time being 0, stops any
    // fade that was running.
    if (m_faidingTime <= 0.0f)
        m_alpha = show->m_alpha;
    else
        m_faidingValue = m_faidingTime;
    m_pauseOnFade = show->m_pauseOnEnd;
    m_destroyOnFade = show->m_destroyOnEnd;
}

Vec2d GraphicComponent::getOffset() const
{
    const GraphicComponent_Template* t = getGraphicTemplate();
    return t ? t->m_posOffset : Vec2d(0.0f, 0.0f);
}

} // namespace QAN
