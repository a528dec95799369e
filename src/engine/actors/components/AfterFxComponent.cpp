/*
 * Refreshes an effect description from template constants and inputs on each update, then adds the
 * colour target and depths at batching time and hands it to the digest. Events steer it: a trigger
 * starts or stops the timer, and a float event writes into the input list that the procedural
 * inputs read. While the timer runs, linked children are faded until the active duration is over,
 * when the component may switch itself off. Loading has to come first, as it builds the input
 * list, registers the events and finds the link component.
 */
#include "engine/actors/components/AfterFxComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/ActorBoxUtils.h"
#include "engine/actors/components/ViewStateDigest.h"
#include "engine/events/EngineEvents.h"
#include "engine/resources/ResourceType.h"
#include "engine/scene/SceneObjectPathUtils.h"
#include "gameplay/AI/Utils/AIUtils.h"
#include "gameplay/Components/Common/LinkComponent.h"

#include <algorithm>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(AfterFxComponent)
QAN_IMPLEMENT_CREATION(AfterFxComponent, mId_Serialization)

AfterFxComponent::AfterFxComponent()
{
    AFTERFX& fx = m_afterFx;
    fx.m_type = AFX_None;
    // The arrays get their fixed sizes here; Update writes into them by index and does not resize
    // them.
    fx.m_Paramf.resize(FloatParamCount);
    fx.m_Parami.resize(IntParamCount);
    fx.m_Paramv.resize(VectorParamCount);
    fx.m_Paramc.resize(ColorParamCount);
    // Float slots start at 1 and stay there when the template gives them neither an input nor a
    // constant.
    for (u32 i = 0; i < FloatParamCount; ++i)
        fx.m_Paramf[i] = 1.0f;
    for (u32 i = 0; i < IntParamCount; ++i)
        fx.m_Parami[i] = 0;
    for (u32 i = 0; i < VectorParamCount; ++i)
        fx.m_Paramv[i] = Vec3d(0.0f, 0.0f, 0.0f);
    for (u32 i = 0; i < ColorParamCount; ++i)
        fx.m_Paramc[i] = Color(0.0f, 0.0f, 0.0f, 0.0f);
    fx.m_lifeTime = 0.0f;
    fx.m_apply = 1;
    fx.m_customval = 0;
    fx.m_colorTarget = Color(0.0f, 0.0f, 0.0f, 0.0f);
    fx.m_renderintarget = 0;
    fx.m_zStart = 0.0f;
    fx.m_zRender = 0.0f;
    fx.m_isPost2D = 0;
}

void AfterFxComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

f32 AfterFxComponent::linearFadeAlpha(f32 timer, f32 fadeLength, int toOpaque)
{
    // No 0/0: nothing has faded before the start, and a fade of no length is
    // over as soon as it starts.
    f32 t = 0.0f;
    if (timer > 0.0f)
        t = fadeLength > 0.0f ? std::clamp(timer / fadeLength, 0.0f, 1.0f) : 1.0f;
    // With a timer of 0.5 and a fade length of 2, t is 0.25: alpha is 0.25 when fading to opaque
    // and 0.75 otherwise.
    return toOpaque ? t : 1.0f - t;
}

Color AfterFxComponent::blendTargetColor(const Color& from, const Color& to, f32 v)
{
    // The two snaps also catch factors outside 0 to 1: 1.5 gives the end colour and -1 the start
    // colour, so the mix below does not extrapolate.
    if (v >= 0.98f)
        return to;
    if (v <= 0.02f)
        return from;
    const f32 w = 1.0f - v;
    return Color(from.m_a * w + to.m_a * v, from.m_r * w + to.m_r * v, from.m_g * w + to.m_g * v,
                 from.m_b * w + to.m_b * v);
}

void AfterFxComponent::onActorLoaded(HotReloadType)
{
    const auto* tpl = static_cast<const AfterFxComponent_Template*>(m_template);
    if (tpl)
    {
        m_afterFx.setTexture(0, tpl->m_effectTexture);
        m_colorRTarget = tpl->m_defaultTargetColor;
        m_renderintarget = tpl->m_defaultRenderInTarget;
        m_afterFx.m_renderintarget = tpl->m_defaultRenderInTarget;
        m_afterFx.m_type = tpl->m_type;
        m_afterFx.m_customval = tpl->m_customValue;
        buildInputList(tpl->m_inputDescs, m_inputList);
    }
    if (m_actor)
    {
        m_actor->registerEvent(EventTrigger::GetClassCRCStatic(), this);
        m_actor->registerEvent(EventSetFloatInput::GetClassCRCStatic(), this);
    }
    // Looked up once and kept for the fade; without a link component no child is faded.
    m_linkComponent = m_actor ? m_actor->GetComponent<LinkComponent>() : nullptr;
    m_isStarted = 0;
    m_timer = 0.0f;
    updateBox();
}

void AfterFxComponent::Update(f32 dt)
{
    const auto* tpl = static_cast<const AfterFxComponent_Template*>(m_template);
    if (m_activated && tpl)
    {
        // Without a valid input the target colour stays at the template default set on load.
        if (tpl->m_colorInput.m_input.isValid())
            m_colorRTarget =
                blendTargetColor(tpl->m_colorFrom, tpl->m_colorTo, tpl->m_colorInput.getValue(0.0f, dt, m_inputList));
        // These two kinds do not use the render target, so the flag is cleared on each active
        // update, whatever default the template gave.
        if (tpl->m_type == AFX_Fade || tpl->m_type == AFX_BorderBright)
            m_renderintarget = 0;
        if (tpl->m_type != AFX_None)
        {
            for (u32 i = 0; i < FloatParamCount; ++i)
            {
                // A valid input wins over a constant in the same slot. With three valid inputs and
                // five constants, slots 0 to 2 follow the inputs, 3 and 4 take constants, and 5 to
                // 7 keep their values.
                if (i < tpl->m_floatParamInputs.size() && tpl->m_floatParamInputs[i].m_input.isValid())
                    m_afterFx.m_Paramf[i] = tpl->m_floatParamInputs[i].getValue(m_afterFx.m_Paramf[i], dt, m_inputList);
                else if (i < tpl->m_floatParams.size())
                    m_afterFx.m_Paramf[i] = tpl->m_floatParams[i];
            }
            // Longer lists are a data error: only the description's slots are filled.
            for (u32 i = 0; i < std::min(IntParamCount, tpl->m_intParams.size()); ++i)
                m_afterFx.m_Parami[i] = tpl->m_intParams[i];
            // A shorter list leaves the remaining slots as they were.
            for (u32 i = 0; i < std::min(VectorParamCount, tpl->m_vectorParams.size()); ++i)
                m_afterFx.m_Paramv[i] = tpl->m_vectorParams[i];
            for (u32 i = 0; i < std::min(ColorParamCount, tpl->m_colorParams.size()); ++i)
                m_afterFx.m_Paramc[i] = tpl->m_colorParams[i];
        }
        if (m_isStarted)
        {
            static const StringID s_timer("timer");
            for (Input& input : m_inputList)
                if (input.m_id == s_timer)
                {
                    // The parameters above have already been evaluated, so they see this timer
                    // value only on the next update.
                    input.f32Value = m_timer;
                    break;
                }
            // The fade runs before the timer advances, so the first started update uses time 0,
            // the fade's start value.
            updateAlphaFade(dt);
            m_timer += dt;
        }
    }
    updateBox();
}

void AfterFxComponent::updateAlphaFade(f32 dt)
{
    const auto* tpl = static_cast<const AfterFxComponent_Template*>(m_template);
    // Looks one step ahead. With a duration of 1 and steps of 0.25, the updates at 0 to 0.75 still
    // fade, and the one at 1 ends the activity.
    if (m_timer + dt > tpl->m_activeDuration)
    {
        // True only on the update that crosses the duration: the caller then moves the timer past
        // it. This comes before the link and mode test below, so deactivation also works without a
        // fade.
        if (m_timer <= tpl->m_activeDuration && tpl->m_deactivateAtEnd)
            m_activated = 0;
        return;
    }
    if (!m_linkComponent || (tpl->m_fadeMode != 1 && tpl->m_fadeMode != 2))
        return;
    const f32 alpha = linearFadeAlpha(m_timer, tpl->m_fadeLength, tpl->m_fadeToOpaque);
    const Vec2d centre = m_actor->get2DPos();
    for (const ChildEntry& child : m_linkComponent->m_children)
    {
        Pickable* pickable = SceneObjectPathUtils::getObjectFromRelativePath(m_actor, child.m_childPath);
        // A path that resolves to nothing is skipped, and the other children still fade.
        if (!pickable)
            continue;
        // The linear mode gives every child the same alpha; the radial one passes the centre,
        // speed and timer instead of that shared value.
        if (tpl->m_fadeMode == 1)
            AIUtils::setAlpha(pickable, alpha);
        else
            AIUtils::setRadialAlpha(pickable, centre, tpl->m_radialSpeed, m_timer, tpl->m_fadeLength,
                                    tpl->m_fadeToOpaque);
    }
}

void AfterFxComponent::batchPrimitives(const vector<View*>&)
{
    const auto* tpl = static_cast<const AfterFxComponent_Template*>(m_template);
    if (!m_activated || !tpl || tpl->m_type == AFX_None || !m_actor)
        return;
    m_afterFx.m_renderintarget = m_renderintarget;
    // With an actor z of 2 and a render offset of -1, the depth is 10 and the effect is drawn at
    // 9. The start depth stays 0 unless the render-target flag is exactly 1.
    const f32 depth = 5.0f * m_actor->getPos().m_z;
    f32 start = 0.0f;
    if (m_renderintarget == 1)
    {
        m_afterFx.m_colorTarget = m_colorRTarget;
        start = depth + tpl->m_zStartOffset;
    }
    m_afterFx.m_zStart = start;
    m_afterFx.m_zRender = depth + tpl->m_zRenderOffset;
    ViewStateDigest::noteAfterFx(m_afterFx);
}

void AfterFxComponent::onEvent(Event* event)
{
    if (const auto* trigger = DynamicCast<EventTrigger>(event))
    {
        // Only the running state changes: the timer keeps its value, so a stop pauses the fade and
        // a later start resumes it.
        m_isStarted = trigger->m_activated ? 1 : 0;
        return;
    }
    if (const auto* set = DynamicCast<EventSetFloatInput>(event))
        for (Input& input : m_inputList)
            if (input.m_id == set->m_inputName)
            {
                // An unsigned input takes the float's bits as they are.
                input.f32Value = set->m_inputValue;
                // Only the first input of that name is set.
                break;
            }
}

void AfterFxComponent::updateBox()
{
    const auto* tpl = static_cast<const AfterFxComponent_Template*>(m_template);
    // Including the position keeps the actor itself in the box when the effect box lies to one
    // side of it. This also runs while the component is deactivated.
    if (tpl)
        ActorBoxUtils::growActorBox(m_actor, tpl->m_effectAABB, true);
}

QAN_IMPLEMENT_SERIALIZE(AfterFxComponent_Template)
QAN_IMPLEMENT_CREATION(AfterFxComponent_Template, mId_Serialization)

void AfterFxComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_effectTexturePath);
    QAN_SERIALIZE_MEMBER(m_type);
    // A bad stored type is reported and replaced by none, for which Update fills no parameters and
    // batchPrimitives records nothing.
    if (serializer->isReading() && (m_type < AFX_None || m_type > AFX_Refraction))
    {
        serializer->rejectValue("after-effect type out of range");
        m_type = AFX_None;
    }
    QAN_SERIALIZE_MEMBER(m_customValue);
    QAN_SERIALIZE_MEMBER(m_zStartOffset);
    QAN_SERIALIZE_MEMBER(m_zRenderOffset);
    QAN_SERIALIZE_MEMBER(m_defaultRenderInTarget);
    QAN_SERIALIZE_MEMBER(m_defaultTargetColor);
    QAN_SERIALIZE_CONTAINER(m_floatParams);
    QAN_SERIALIZE_CONTAINER(m_intParams);
    QAN_SERIALIZE_CONTAINER(m_vectorParams);
    QAN_SERIALIZE_CONTAINER(m_colorParams);
    QAN_SERIALIZE_CONTAINER(m_inputDescs);
    QAN_SERIALIZE_CONTAINER(m_floatParamInputs);
    QAN_SERIALIZE_MEMBER(m_colorFrom);
    QAN_SERIALIZE_MEMBER(m_colorTo);
    QAN_SERIALIZE_OBJECT(m_colorInput);
    QAN_SERIALIZE_MEMBER(m_fadeMode);
    QAN_SERIALIZE_MEMBER(m_radialSpeed);
    QAN_SERIALIZE_MEMBER(m_fadeLength);
    QAN_SERIALIZE_MEMBER(m_fadeToOpaque);
    QAN_SERIALIZE_MEMBER(m_activeDuration);
    QAN_SERIALIZE_OBJECT(m_effectAABB);
    QAN_SERIALIZE_MEMBER(m_deactivateAtEnd);
}

ActorComponent* AfterFxComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) AfterFxComponent();
}

bool AfterFxComponent_Template::onTemplateLoaded(int)
{
    // An empty path adds no resource, so the effect then has no texture id from here.
    if (!m_effectTexturePath.isEmpty() && m_actorTemplate)
        m_effectTexture = const_cast<Actor_Template*>(m_actorTemplate)->addResource(ResourceType_Texture, m_effectTexturePath);
    return true;
}

void AfterFxComponent_Template::onTemplateDelete(int)
{
    if (m_effectTexture.isValid() && m_actorTemplate)
        const_cast<Actor_Template*>(m_actorTemplate)->removeResource(m_effectTexture);
    // The reset drops the id once its resource has been given back.
    m_effectTexture = ResourceID();
}

} // namespace QAN
