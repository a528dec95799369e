/*
 * Carries the settings shared by drawable templates between stored data and memory, creates the
 * matching runtime component, and ties the shadow material to the owning actor template's
 * resources. Texture paths must have been serialised before onTemplateLoaded resolves them, and
 * onTemplateDelete gives them back through the same container.
 */
#include "engine/actors/components/GraphicComponent_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/graphiccomponent.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(GraphicComponent_Template)

GraphicComponent_Template::GraphicComponent_Template() = default;
GraphicComponent_Template::~GraphicComponent_Template() = default;

// Reading and writing share this one sequence, so moving a field changes the order expected of
// stored data. The range check runs after the members are filled, and is skipped when writing or
// after an earlier error. Blend mode 21 passes, 22 is rejected.
void GraphicComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_patchLevel);
    QAN_SERIALIZE_MEMBER(m_hDiv);
    QAN_SERIALIZE_MEMBER(m_vDiv);
    QAN_SERIALIZE_OBJECT(m_visualAABB);
    QAN_SERIALIZE_MEMBER(m_renderInTarget);
    QAN_SERIALIZE_MEMBER(m_posOffset);
    QAN_SERIALIZE_MEMBER(m_angleOffset);
    QAN_SERIALIZE_MEMBER(m_blendMode);
    QAN_SERIALIZE_MEMBER(m_matType);
    QAN_SERIALIZE_MEMBER(m_selfIllumColor);
    QAN_SERIALIZE_MEMBER(m_disableLight);
    QAN_SERIALIZE_MEMBER(m_forceDisableLight);
    QAN_SERIALIZE_MEMBER(m_useShadow);
    QAN_SERIALIZE_MEMBER(m_useRootBone);
    QAN_SERIALIZE_MEMBER(m_shadowSize);
    // The shadow texture's path rides in front of the material, in cooked
    // templates only.
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
    {
        QAN_SERIALIZE_MEMBER(m_shadowMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE]);
        serializer->closeCondition();
    }
    QAN_SERIALIZE_OBJECT(m_shadowMaterial);
    QAN_SERIALIZE_MEMBER(m_shadowAttenuation);
    QAN_SERIALIZE_MEMBER(m_shadowDist);
    QAN_SERIALIZE_MEMBER(m_shadowOffsetPos);
    QAN_SERIALIZE_MEMBER(m_angleLimit);
    // Blend modes 0 to 21 and the material types the renderer knows.
    if (serializer->isReading() && !serializer->hasError() && (m_blendMode > 21 || m_matType > GFX_MAT_CAM_FEED))
        serializer->rejectValue("graphic template blend mode or material type out of range");
}

ActorComponent* GraphicComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) GraphicComponent();
}

// Must name the same class that createComponent builds.
u32 GraphicComponent_Template::getComponentClassCRC() const { return GraphicComponent::GetClassCRCStatic(); }

bool GraphicComponent_Template::onTemplateLoaded(int)
{
    const Actor_Template* owner = getActorTemplate();
    // A template with no actor template passes a null container. The outcome of the load is not
    // reported: the method returns true either way.
    m_shadowMaterial.onLoaded(owner ? owner->getResourceContainer() : nullptr);
    return true;
}

void GraphicComponent_Template::onTemplateDelete(int)
{
    // The owner is looked up again here, so no container pointer is stored between load and
    // delete.
    const Actor_Template* owner = getActorTemplate();
    m_shadowMaterial.onUnLoaded(owner ? owner->getResourceContainer() : nullptr);
}

} // namespace QAN
