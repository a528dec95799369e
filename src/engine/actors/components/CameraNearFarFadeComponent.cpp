/*
 * Adjusts the near plane, far plane and near fade range of the cameras of the views it is drawn
 * in. Float input events arrive through the actor and set either the blend share or a one-shot
 * value, matched by the names in the template. The values are applied at draw time, in
 * batchPrimitives, so an input takes effect at the next draw and not when the event arrives.
 */
#include "engine/actors/components/CameraNearFarFadeComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/ViewStateDigest.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/events/EngineEvents.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(CameraNearFarFadeComponent)
QAN_IMPLEMENT_CREATION(CameraNearFarFadeComponent, mId_Serialization)

void CameraNearFarFadeComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    QAN_SERIALIZE_MEMBER(m_near);
    QAN_SERIALIZE_MEMBER(m_fadeRange);
    QAN_SERIALIZE_MEMBER(m_far);
}

void CameraNearFarFadeComponent::onActorLoaded(HotReloadType)
{
    if (m_actor)
        m_actor->registerEvent(EventSetFloatInput::GetClassCRCStatic(), this);
}

void CameraNearFarFadeComponent::onEvent(Event* event)
{
    const auto* input = DynamicCast<EventSetFloatInput>(event);
    const auto* tpl = static_cast<const CameraNearFarFadeComponent_Template*>(m_template);
    if (!input || !tpl)
        return;
    const StringID name = input->m_inputName;
    // The names are tested in this order, so if two inputs had the same name only the first would
    // receive the value.
    if (name == tpl->m_interpInput)
        m_interpValue = input->m_inputValue;
    else if (name == tpl->m_nearInput)
        m_nearForced = input->m_inputValue;
    else if (name == tpl->m_farInput)
        m_farForced = input->m_inputValue;
    else if (name == tpl->m_fadeInput)
        m_fadeRangeForced = input->m_inputValue;
}

void CameraNearFarFadeComponent::batchPrimitives(const vector<View*>& views)
{
    ViewStateDigest::ensureStream();
    for (View* view : views)
        if (view)
            setViewParams(*view);
}

void CameraNearFarFadeComponent::setViewParams(View& view)
{
    Camera* camera = view.getCamera();
    // Returning here leaves the one-shot values pending for the next view that has a camera.
    if (!camera)
        return;
    // Keeps the range and its inverse in step; a range of 0 gets an inverse of 0 instead of a
    // division by zero.
    auto setFade = [camera](f32 range) {
        camera->m_nearFadeRange = range;
        camera->m_nearFadeInvertRange = range != 0.0f ? 1.0f / range : 0.0f;
    };
    if (m_fadeRange > 0.0f)
        setFade(camera->m_nearFadeRange + m_interpValue * (m_fadeRange - camera->m_nearFadeRange));
    // With the camera's near plane at 1, a target of 3 and a share of 0.25, this draw gives 1 +
    // 0.25 * 2 = 1.5.
    if (m_near > 0.0f)
        camera->m_near += m_interpValue * (m_near - camera->m_near);
    if (m_far > 0.0f)
        camera->m_far += m_interpValue * (m_far - camera->m_far);
    // The one-shot values come after the blending so that they replace its result for this view.
    if (m_fadeRangeForced > 0.0f)
    {
        setFade(m_fadeRangeForced);
        m_fadeRangeForced = 0.0f;
    }
    if (m_farForced > 0.0f)
    {
        camera->m_far = m_farForced;
        m_farForced = 0.0f;
    }
    if (m_nearForced > 0.0f)
    {
        camera->m_near = m_nearForced;
        m_nearForced = 0.0f;
    }
}

QAN_IMPLEMENT_SERIALIZE(CameraNearFarFadeComponent_Template)
QAN_IMPLEMENT_CREATION(CameraNearFarFadeComponent_Template, mId_Serialization)

void CameraNearFarFadeComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_interpInput);
    QAN_SERIALIZE_MEMBER(m_nearInput);
    QAN_SERIALIZE_MEMBER(m_farInput);
    QAN_SERIALIZE_MEMBER(m_fadeInput);
}

ActorComponent* CameraNearFarFadeComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) CameraNearFarFadeComponent();
}

} // namespace QAN
