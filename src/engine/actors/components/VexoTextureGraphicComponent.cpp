/*
 * Puts a video channel's picture on a quad in the world. Once loaded, the component hands itself
 * to the video adapter as an output target and, unless its template opts out, to the conductor as
 * a brick provider; two flags record which of these registrations are held, so that onStartDestroy
 * or, failing that, the destructor undoes them. The adapter is told to show or hide the channel by
 * two separate routes: the counted brick starts and stops, and the actor's activity when the
 * template auto-activates. Drawing depends on neither route directly, only on the material holding
 * a valid diffuse texture.
 */
#include "engine/actors/components/VexoTextureGraphicComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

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
    if (m_providerRegistered)
        if (Conductor* conductor = Conductor::getptr())
            conductor->unregisterBrickProvider(m_sceneUID, m_conductorTrack, this);
}

TrackType VexoTextureGraphicComponent::trackTypeOf(StringID channel)
{
    static const struct
    {
        const char* name;
        TrackType track;
    } previews[] = {{"Preview0", TrackType_VideoPreviewConsumer0},
                    {"Preview1", TrackType_VideoPreviewConsumer1},
                    {"Preview2", TrackType_VideoPreviewConsumer2},
                    {"Preview3", TrackType_VideoPreviewConsumer3}};
    // The whole name has to match: "Preview2" gives the third consumer track, while a name such as
    // "Preview4" falls through to the main one.
    for (const auto& preview : previews)
        if (channel == StringID(preview.name))
            return preview.track;
    return TrackType_VideoConsumer;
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
    // A material set before loading is kept. The default one goes through the override below,
    // which also sets the occlusion flag on the quad.
    if (!getMaterial())
        setMaterial(GFX_MATERIAL());
    if (!m_registered)
        if (VexoAdapter* adapter = VexoAdapter::getptr())
        {
            // Without an adapter the flag stays false, and batchPrimitives then draws nothing.
            adapter->registerOutputTarget(this);
            m_registered = true;
        }
    const VexoTextureGraphicComponent_Template* tpl = getVexoTemplate();
    // A component without a template is still offered to the conductor; only a template with
    // m_useConductor at 0 declines. The first test keeps a repeated call from registering twice.
    if (m_providerRegistered || (tpl && !tpl->m_useConductor))
        return;
    const World* world = getWorld();
    const Scene* root = world ? world->getRootScene() : nullptr;
    Conductor* conductor = Conductor::getptr();
    if (!root || !conductor)
        return;
    // Scene and track are stored because unregistering must name the same pair, even if
    // m_channelID has been changed since.
    m_sceneUID = root->getUID();
    m_conductorTrack = trackTypeOf(getChannelID());
    conductor->registerBrickProvider(m_sceneUID, m_conductorTrack, this);
    m_providerRegistered = true;
}

void VexoTextureGraphicComponent::setMaterial(const GFX_MATERIAL& material)
{
    MaterialGraphicComponent::setMaterial(material);
    m_primitiveParam.m_gfxOccludeInfo = GFX_OCCLUDE_INFO_SMALL_OR_TRANSPARENT;
    // batchPrimitives queues m_quad itself, so the quad needs the flag as well as the component's
    // primitive parameters.
    m_quad.adjustZPassFilterFlag(GFX_OCCLUDE_INFO_SMALL_OR_TRANSPARENT);
}

u32 VexoTextureGraphicComponent::prepareBrick(MusicScoreType /*score*/, ObjectRef /*scene*/, TrackType /*type*/,
                                               s32 /*localStartBeat*/, s32 /*duration*/, const void* /*userData*/)
{
    // Every brick gets the same id, which is enough because starting and stopping ignore the id
    // and only count.
    return 0;
}

void VexoTextureGraphicComponent::startBrick(u32 /*id*/)
{
    // Only the first of several overlapping bricks activates the target: two starts and one stop
    // leave the count at 1 and the picture on, and the second stop turns it off.
    if (m_startCount == 0)
        if (VexoAdapter* adapter = VexoAdapter::getptr())
            adapter->activateOutputTarget(this);
    ++m_startCount;
}

void VexoTextureGraphicComponent::stopBrick(u32 /*id*/)
{
    // An unmatched stop would wrap the count and lock the surface off.
    if (m_startCount == 0)
        return;
    if (--m_startCount == 0)
        if (VexoAdapter* adapter = VexoAdapter::getptr())
            adapter->deactivateOutputTarget(this);
}

void VexoTextureGraphicComponent::batchPrimitives(const vector<View*>& views)
{
    GFX_MATERIAL* material = getMaterial();
    // m_registered is tested too, so the quad is no longer drawn after onStartDestroy even if the
    // material still holds a texture.
    if (!m_actor || !m_registered || !material || !material->getTextureResID(TEXSET_ID_DIFFUSE).isValid())
        return;
    const Vec3d pos = m_actor->getPos();
    m_quad.m_pos = pos;
    m_quad.m_size = m_actor->getScale();
    m_quad.m_color = 0xFFFFFFFFu;
    m_quad.m_gfxMaterial = material;
    // The quad is queued by its address; being a member, it stays in place after this call
    // returns.
    AddPrimitiveInZList<0>(views, &m_quad, pos.m_z, m_actor->getRef());
}

void VexoTextureGraphicComponent::onStartDestroy()
{
    MaterialGraphicComponent::onStartDestroy();
    if (m_registered)
        if (VexoAdapter* adapter = VexoAdapter::getptr())
            adapter->unregisterOutputTarget(this);
    // Cleared even when the adapter is already gone, so that the destructor does not unregister a
    // second time.
    m_registered = false;
    if (m_providerRegistered)
        if (Conductor* conductor = Conductor::getptr())
            conductor->unregisterBrickProvider(m_sceneUID, m_conductorTrack, this);
    m_providerRegistered = false;
}

void VexoTextureGraphicComponent::onBecomeActive()
{
    // This route leaves m_startCount alone, so the actor's activity and the conductor's bricks do
    // not disturb each other's bookkeeping.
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
    QAN_SERIALIZE_PARENT(MaterialGraphicComponent_Template);
    QAN_SERIALIZE_MEMBER(m_channelID);
    QAN_SERIALIZE_MEMBER(m_autoActivate);
    QAN_SERIALIZE_MEMBER(m_useConductor);
}

ActorComponent* VexoTextureGraphicComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) VexoTextureGraphicComponent();
}

} // namespace QAN
