#include "engine/actors/components/VexoTextureGraphicComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(VexoTextureGraphicComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(VexoTextureGraphicComponent)

VexoTextureGraphicComponent::~VexoTextureGraphicComponent()
{
    // The output target keeps a plain pointer: a component destroyed without
    // its destruction hook must not stay listed.
    if (m_registered)
        if (VexoAdapter* adapter = VexoAdapter::getptr())
            adapter->unregisterOutputTarget(this);
}

const VexoTextureGraphicComponent_Template* VexoTextureGraphicComponent::getVexoTemplate() const
{
    return static_cast<const VexoTextureGraphicComponent_Template*>(m_template);
}

StringID VexoTextureGraphicComponent::getChannelID() const
{
    if (!m_channelID.isEmpty())
        return StringID(m_channelID);
    if (const VexoTextureGraphicComponent_Template* tpl = getVexoTemplate())
        return StringID(tpl->m_channelID);
    return StringID(DEFAULT_CHANNEL);
}

void VexoTextureGraphicComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicComponent);
    QAN_SERIALIZE_MEMBER(m_channelID);
}

void VexoTextureGraphicComponent::onFinalizeLoad()
{
    if (!getMaterial())
        setMaterial(GFX_MATERIAL());
    if (m_registered)
        return;
    if (VexoAdapter* adapter = VexoAdapter::getptr())
    {
        adapter->registerOutputTarget(this);
        m_registered = true;
    }
}

void VexoTextureGraphicComponent::batchPrimitives(const vector<View*>& views)
{
    GFX_MATERIAL* material = getMaterial();
    if (!m_actor || !m_registered || !material || !material->getTextureResID(TEXSET_ID_DIFFUSE).isValid())
        return;
    const Vec3d pos = m_actor->getPos();
    m_quad.m_pos = pos;
    m_quad.m_size = m_actor->getScale();
    m_quad.m_color = 0xFFFFFFFFu;
    m_quad.m_gfxMaterial = material;
    AddPrimitiveInZList<0>(views, &m_quad, pos.m_z, m_actor->getRef());
}

void VexoTextureGraphicComponent::onStartDestroy()
{
    MaterialGraphicComponent::onStartDestroy();
    if (!m_registered)
        return;
    if (VexoAdapter* adapter = VexoAdapter::getptr())
        adapter->unregisterOutputTarget(this);
    m_registered = false;
}

void VexoTextureGraphicComponent::onBecomeActive()
{
    const VexoTextureGraphicComponent_Template* tpl = getVexoTemplate();
    if (tpl && tpl->m_autoActivate)
        if (VexoAdapter* adapter = VexoAdapter::getptr())
            adapter->activateOutputTarget(this);
}

void VexoTextureGraphicComponent::onBecomeInactive()
{
    const VexoTextureGraphicComponent_Template* tpl = getVexoTemplate();
    if (tpl && tpl->m_autoActivate)
        if (VexoAdapter* adapter = VexoAdapter::getptr())
            adapter->deactivateOutputTarget(this);
}

QAN_IMPLEMENT_SERIALIZE(VexoTextureGraphicComponent_Template)
QAN_IMPLEMENT_CREATION(VexoTextureGraphicComponent_Template, mId_Serialization)

void VexoTextureGraphicComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_channelID);
    QAN_SERIALIZE_MEMBER(m_autoActivate);
}

ActorComponent* VexoTextureGraphicComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) VexoTextureGraphicComponent();
}

} // namespace QAN
