/*
 * Turns the stored effect blocks and two inputs into one post-process record on each update, and
 * queues that record for the views while the component is active. Input values arrive as events
 * matched by name, so loading takes the names from the template and registers for the event before
 * values can come in. The template owns the old-TV texture: it adds the resource to its actor
 * template when loaded, and a component copies the id when its actor loads.
 */
#include "engine/actors/components/AFXPostProcessComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/ActorBoxUtils.h"
#include "engine/actors/components/ViewStateDigest.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/events/EngineEvents.h"
#include "engine/resources/ResourceType.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(AFXPostProcessComponent)
QAN_IMPLEMENT_CREATION(AFXPostProcessComponent, mId_Serialization)

AFXPostProcessComponent::AFXPostProcessComponent()
{
    m_afterFx.reset();
    // The colour starts at 0, which keeps the component inactive, while the factor starts at 1 and
    // so leaves the fade equal to the colour.
    m_inputColor.m_type = InputType_F32;
    m_inputColor.f32Value = 0.0f;
    m_inputFactor.m_type = InputType_F32;
    m_inputFactor.f32Value = 1.0f;
}

void AFXPostProcessComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    // Refraction is stored after the colour setting.
    QAN_SERIALIZE_OBJECT(m_blur);
    QAN_SERIALIZE_OBJECT(m_glow);
    QAN_SERIALIZE_OBJECT(m_colorSetting);
    QAN_SERIALIZE_OBJECT(m_refraction);
    QAN_SERIALIZE_OBJECT(m_tile);
    QAN_SERIALIZE_OBJECT(m_mosaic);
    QAN_SERIALIZE_OBJECT(m_negatif);
    QAN_SERIALIZE_OBJECT(m_kalei);
    QAN_SERIALIZE_OBJECT(m_eyeFish);
    QAN_SERIALIZE_OBJECT(m_mirror);
    QAN_SERIALIZE_OBJECT(m_oldTV);
    QAN_SERIALIZE_OBJECT(m_noise);
}

void AFXPostProcessComponent::onActorLoaded(HotReloadType)
{
    ActorBoxUtils::growActorBox(m_actor, ActorBoxUtils::unitBox());
    const auto* tpl = static_cast<const AFXPostProcessComponent_Template*>(m_template);
    if (tpl)
    {
        // The type is taken only together with a name; an unnamed colour input stays the
        // constructor's float.
        if (tpl->m_inputColor.m_id.isValid())
        {
            m_inputColor.m_id = tpl->m_inputColor.m_id;
            m_inputColor.m_type = tpl->m_inputColor.m_type;
            m_inputColor.u32Value = 0;
        }
        // Only the name is taken here: the factor keeps its value of 1 until an event changes it.
        if (tpl->m_inputFactor.m_id.isValid())
            m_inputFactor.m_id = tpl->m_inputFactor.m_id;
        if (m_oldTV.m_use)
            m_oldTV.m_customTexture = tpl->m_textureOldTVID;
    }
    if (m_actor)
        m_actor->registerEvent(EventSetFloatInput::GetClassCRCStatic(), this);
}

void AFXPostProcessComponent::Update(f32)
{
    // A colour input that is not a float counts as 0, so the component stays inactive whatever
    // value an event wrote.
    const f32 colour = m_inputColor.m_type == InputType_F32 ? m_inputColor.f32Value : 0.0f;
    const bool anyUse = m_blur.m_use || m_glow.m_use || m_colorSetting.m_use || m_refraction.m_use || m_tile.m_use ||
                        m_mosaic.m_use || m_negatif.m_use || m_kalei.m_use || m_eyeFish.m_use || m_mirror.m_use ||
                        m_oldTV.m_use || m_noise.m_use;
    // The factor plays no part in this test: colour 0.5 with factor 0 is still active, with a fade
    // of 0.
    m_activated = anyUse && colour > 0.0f ? 1 : 0;
    // The record keeps its last parameters here; batchPrimitives tests the same flag and does not
    // queue it.
    if (!m_activated)
        return;
    // A factor declared unsigned is still read by its bits as a float.
    m_afterFx.setFadeFactor(colour * m_inputFactor.f32Value);
    m_afterFx.setBlurParam(m_blur);
    m_afterFx.setGlowParam(m_glow);
    m_afterFx.setColorSettingParam(m_colorSetting);
    m_afterFx.setRefraction(m_refraction);
    m_afterFx.setTileParam(m_tile);
    m_afterFx.setMosaicParam(m_mosaic);
    m_afterFx.setNegatifParam(m_negatif);
    m_afterFx.setKaleiParam(m_kalei);
    m_afterFx.setEyeFishParam(m_eyeFish);
    m_afterFx.setMirrorParam(m_mirror);
    m_afterFx.setOldTVParam(m_oldTV);
    m_afterFx.setNoiseParam(m_noise);
    ActorBoxUtils::growActorBox(m_actor, ActorBoxUtils::unitBox());
}

void AFXPostProcessComponent::batchPrimitives(const vector<View*>& views)
{
    // This comes before the activity test, so an inactive component ensures the stream too.
    ViewStateDigest::ensureStream();
    if (m_activated && m_actor)
        AddPrimitiveInZList<3>(views, &m_afterFx, m_actor->getPos().m_z, ObjectRef());
}

void AFXPostProcessComponent::onEvent(Event* event)
{
    const auto* input = DynamicCast<EventSetFloatInput>(event);
    if (!input)
        return;
    // The two tests are independent: one event sets both values when the inputs share a name.
    if (input->m_inputName == m_inputColor.m_id)
        m_inputColor.f32Value = input->m_inputValue;
    if (input->m_inputName == m_inputFactor.m_id)
        m_inputFactor.f32Value = input->m_inputValue;
}

QAN_IMPLEMENT_SERIALIZE(AFXPostProcessComponent_Template)
QAN_IMPLEMENT_CREATION(AFXPostProcessComponent_Template, mId_Serialization)

AFXPostProcessComponent_Template::AFXPostProcessComponent_Template()
{
    m_inputColor.m_type = InputType(2);
    m_inputFactor.m_type = InputType(2);
}

void AFXPostProcessComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_OBJECT(m_inputColor);
    QAN_SERIALIZE_OBJECT(m_inputFactor);
    QAN_SERIALIZE_MEMBER(m_customTexOldTV);
}

ActorComponent* AFXPostProcessComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) AFXPostProcessComponent();
}

bool AFXPostProcessComponent_Template::onTemplateLoaded(int)
{
    // The template pointer is const here, but adding a resource changes the template, hence the
    // cast.
    if (!m_customTexOldTV.isEmpty() && m_actorTemplate)
        m_textureOldTVID = const_cast<Actor_Template*>(m_actorTemplate)->addResource(ResourceType_Texture, m_customTexOldTV);
    return true;
}

void AFXPostProcessComponent_Template::onTemplateDelete(int)
{
    // Gives back what onTemplateLoaded added; the id is reset even when there was nothing to
    // remove.
    if (m_textureOldTVID.isValid() && m_actorTemplate)
        const_cast<Actor_Template*>(m_actorTemplate)->removeResource(m_textureOldTVID);
    m_textureOldTVID = ResourceID();
}

} // namespace QAN
