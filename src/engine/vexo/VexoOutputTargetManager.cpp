/*
 * Connects the texture bound to each video channel with the one component that currently shows it.
 * Binding stores the texture in the channel's target and passes it to the active component;
 * activating copies the stored texture into the new component's material, so the two may come in
 * either order. Targets appear on the first registration or binding and are deleted when an
 * unregistration leaves them unused, or with the manager. Components are held as plain pointers
 * and not owned, so they must unregister before they die. The cutout mask texture is static and
 * shared by the live managers.
 */
#include "engine/vexo/VexoOutputTargetManager.h"

#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/resources/ResourceManager.h"

namespace QAN
{

ResourceID VexoOutputTargetManager::s_cutoutMaskResourceId;
u32 VexoOutputTargetManager::s_liveManagers = 0;

namespace VexoOutputTargets
{

// The two slots a video picture is drawn from: the first layer's and the
// second layer's diffuse texture.
void setVideoTexture(IVexoOutputTarget* component, const ResourceID& texture)
{
    // A null component is accepted, so callers can pass the active entry without checking it.
    if (GFX_MATERIAL* material = component ? component->getOutputMaterial() : nullptr)
    {
        material->m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, texture);
        material->m_texSet.setTextureResID(TEXSET_ID_DIFFUSE_2, texture);
    }
}

// Writes the framing into the first modifier and the shift into the second, so the layer must have
// both, and scale and renderQuadRatio must not be zero. With ratio 2 and scale 2, the U scale
// offset is 0.5 - 0.25 = 0.25 and both scales are 0.5; an offset of (0.5, 0.5) becomes a shift of
// -0.125 in U and -0.25 in V. With ratio 1 the scale offset is 0.
void setOffsetAndScaleOnLayer(MaterialLayer& layer, const Vec2d& offset, f32 scale, f32 renderQuadRatio)
{
    UVModifier& framing = layer.m_UVModifiers[0];
    framing.m_scaleOffsetU = 0.5f - 0.5f / renderQuadRatio;
    framing.m_scaleOffsetV = 0.0f;
    framing.m_scaleU = 1.0f / scale;
    framing.m_scaleV = 1.0f / scale;
    UVModifier& shift = layer.m_UVModifiers[1];
    shift.m_translationU = -offset.m_x / renderQuadRatio / scale;
    shift.m_translationV = -offset.m_y / scale;
}

// Writes through m_localParams, so the material must already have its local parameters;
// OutputTarget::setOffsetAndScale checks that first.
void initCutoutLayer(GFX_MATERIAL& material, MaterialLayer& layer, const ResourceID& mask)
{
    material.m_texSet.setTextureResID(TEXSET_ID_DIFFUSE_3, mask);
    material.m_localParams->m_blendLayer[1] = GFX_BLEND_MUL;
    layer.m_enabled = 1;
    // Framing, shift and the mask's own scale; a fresh modifier is the
    // identity about the centre.
    while (layer.m_UVModifiers.size() > 3)
        layer.m_UVModifiers.pop_back();
    // Exactly three modifiers are left, because the caller goes on to write index 2. Modifiers
    // that were already there keep their values.
    while (layer.m_UVModifiers.size() < 3)
        layer.m_UVModifiers.push_back(UVModifier());
    // Border addressing keeps the mask from repeating where the coordinates leave the 0 to 1
    // range.
    layer.m_texAdressingModeU = GFX_TEXADRESSMODE_BORDER;
    layer.m_texAdressingModeV = GFX_TEXADRESSMODE_BORDER;
    layer.m_filtering = 0;
    layer.m_TextureUsage = GFX_TEXTURE_USAGE_ALPHA_IS_RED;
    layer.m_color = Color(1.0f, 1.0f, 1.0f, 1.0f);
}

} // namespace VexoOutputTargets

VexoOutputTargetManager::OutputTarget::OutputTarget(StringID id) : m_id(id)
{
    m_graphicComponents.reserve(COMPONENT_RESERVE);
}

// A bound texture alone keeps the target alive, so that a component which joins later can still
// receive it.
bool VexoOutputTargetManager::OutputTarget::isUnused() const
{
    if (!m_graphicComponents.empty() || m_activeEntry.m_graphicComp)
        return false;
    for (const ResourceID& texture : m_activeEntry.m_boundTextures)
        if (texture.isValid())
            return false;
    return true;
}

bool VexoOutputTargetManager::OutputTarget::hasComponent(const IVexoOutputTarget* component) const
{
    // The list holds non-const pointers, hence the cast; the component is only compared. find
    // gives a negative index when there is no match.
    return m_graphicComponents.find(const_cast<IVexoOutputTarget*>(component)) >= 0;
}

void VexoOutputTargetManager::OutputTarget::setOffsetAndScale(const Vec2d& offset, f32 scale, f32 renderQuadRatio)
{
    const ResourceID mask = s_cutoutMaskResourceId;
    for (IVexoOutputTarget* component : m_graphicComponents)
    {
        GFX_MATERIAL* material = component->getOutputMaterial();
        if (!material)
            continue;
        // Layer changes need the material's local parameters; a material that still has none after
        // this call is skipped.
        material->initLocalParamsIfNeeded();
        if (!material->hasLocalParams())
            continue;
        // Layers without their framing and shift modifiers are not video
        // layers of this material and keep their own mapping.
        for (int index = 0; index < 2; ++index)
        {
            MaterialLayer& layer = material->getLayer(index);
            if (layer.m_UVModifiers.size() > 2)
                VexoOutputTargets::setOffsetAndScaleOnLayer(layer, offset, scale, renderQuadRatio);
        }
        MaterialLayer& cutout = material->getLayer(2);
        // The mask layer is set up once. It is enabled from then on, so later calls only reframe
        // it.
        if (!cutout.m_enabled && mask.isValid())
            VexoOutputTargets::initCutoutLayer(*material, cutout, mask);
        if (cutout.m_enabled && cutout.m_UVModifiers.size() > 2)
        {
            VexoOutputTargets::setOffsetAndScaleOnLayer(cutout, offset, scale, renderQuadRatio);
            // Set after the shared framing, which writes the first two modifiers only. The value
            // is 97 / 192, about 0.505.
            cutout.m_UVModifiers[2].m_scaleU = CUTOUT_MASK_SCALE;
            cutout.m_UVModifiers[2].m_scaleV = CUTOUT_MASK_SCALE;
        }
    }
}

VexoOutputTargetManager::VexoOutputTargetManager(const Path& cutoutMaskPath)
{
    m_outputTargets.reserve(TARGET_RESERVE);
    // Counted before the early return, because the destructor counts down for every manager, with
    // or without a mask path.
    ++s_liveManagers;
    // Once a mask exists, the path given to a later manager is not used. If the first manager had
    // no path, a later one can still make the mask.
    if (s_cutoutMaskResourceId.isValid() || cutoutMaskPath.isEmpty())
        return;
    if (ResourceManager* resources = ResourceManager::getptr())
    {
        s_cutoutMaskResourceId = resources->newResourceFromURI(ResourceType_Texture, URI(cutoutMaskPath));
        if (s_cutoutMaskResourceId.isValid())
            resources->loadResource(s_cutoutMaskResourceId);
    }
}

VexoOutputTargetManager::~VexoOutputTargetManager()
{
    for (OutputTarget* target : m_outputTargets)
        deleteCategory(target);
    m_outputTargets.clear();
    // The mask lives as long as some manager does: a later resource manager
    // (tools, tests) must not be handed a resource of an earlier one.
    if (--s_liveManagers == 0 && s_cutoutMaskResourceId.isValid())
    {
        if (ResourceManager* resources = ResourceManager::getptr())
            resources->releaseResource(s_cutoutMaskResourceId);
        // Reset even when the resource manager is already gone, so the next manager with a path
        // makes a new mask.
        s_cutoutMaskResourceId = ResourceID::Invalid;
    }
}

VexoOutputTargetManager::OutputTarget* VexoOutputTargetManager::getOutputTarget(StringID channel) const
{
    for (OutputTarget* target : m_outputTargets)
        if (target->m_id == channel)
            return target;
    return nullptr;
}

// Binding writes the same texture to all four slots, so the first one answers for the channel.
ResourceID VexoOutputTargetManager::getBoundTexture(StringID channel) const
{
    const OutputTarget* target = getOutputTarget(channel);
    return target ? target->m_activeEntry.m_boundTextures[TEXSET_ID_DIFFUSE] : ResourceID();
}

VexoOutputTargetManager::OutputTarget* VexoOutputTargetManager::getOrCreateOutputTarget(StringID channel)
{
    if (OutputTarget* target = getOutputTarget(channel))
        return target;
    OutputTarget* target = new (MemoryId::mId_Vexo) OutputTarget(channel);
    if (target)
        m_outputTargets.push_back(target);
    return target;
}

// Joining does not show the video yet; that takes activateOutputTarget. The target is looked up by
// getChannelID here and in the other calls, so a component must keep its channel while it is
// registered.
void VexoOutputTargetManager::registerOutputTarget(IVexoOutputTarget* component)
{
    if (!component)
        return;
    OutputTarget* target = getOrCreateOutputTarget(component->getChannelID());
    if (target && !target->hasComponent(component))
        target->m_graphicComponents.push_back(component);
}

void VexoOutputTargetManager::unregisterOutputTarget(IVexoOutputTarget* component)
{
    if (!component)
        return;
    OutputTarget* target = getOutputTarget(component->getChannelID());
    if (!target)
        return;
    // The material must lose the video before the entry is cleared, as no later call would reach
    // this component.
    if (target->m_activeEntry.m_graphicComp == component)
    {
        VexoOutputTargets::setVideoTexture(component, ResourceID::Invalid);
        target->m_activeEntry.m_graphicComp = nullptr;
    }
    const s32 index = target->m_graphicComponents.find(component);
    if (index >= 0)
        target->m_graphicComponents.removeAt(static_cast<u32>(index));
    if (target->isUnused())
    {
        // Taken out of the list before it is deleted, so that no lookup meets a dead target.
        m_outputTargets.removeAt(static_cast<u32>(m_outputTargets.find(target)));
        deleteCategory(target);
    }
}

void VexoOutputTargetManager::activateOutputTarget(IVexoOutputTarget* component)
{
    if (!component)
        return;
    OutputTarget* target = getOutputTarget(component->getChannelID());
    // An unregistered component would stay active after its destruction,
    // since only unregistering clears the active entry.
    if (!target || !target->hasComponent(component) || target->m_activeEntry.m_graphicComp == component)
        return;
    // The previous component is emptied first, which leaves one component at most with the video.
    // There may be no previous one.
    VexoOutputTargets::setVideoTexture(target->m_activeEntry.m_graphicComp, ResourceID::Invalid);
    target->m_activeEntry.m_graphicComp = component;
    if (GFX_MATERIAL* material = component->getOutputMaterial())
    {
        // With nothing bound yet these ids are invalid and the slots stay empty until
        // bindToOutputTarget fills them.
        material->m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, target->m_activeEntry.m_boundTextures[TEXSET_ID_DIFFUSE]);
        material->m_texSet.setTextureResID(TEXSET_ID_DIFFUSE_2,
                                           target->m_activeEntry.m_boundTextures[TEXSET_ID_DIFFUSE_2]);
    }
}

// The bound textures stay in the entry, so a later activation shows the channel again without a
// new binding.
void VexoOutputTargetManager::deactivateOutputTarget(IVexoOutputTarget* component)
{
    if (!component)
        return;
    OutputTarget* target = getOutputTarget(component->getChannelID());
    if (!target || target->m_activeEntry.m_graphicComp != component)
        return;
    VexoOutputTargets::setVideoTexture(component, ResourceID::Invalid);
    target->m_activeEntry.m_graphicComp = nullptr;
}

void VexoOutputTargetManager::bindToOutputTarget(StringID channel, ResourceID texture)
{
    OutputTarget* target = getOrCreateOutputTarget(channel);
    if (!target)
        return;
    ResourceID* bound = target->m_activeEntry.m_boundTextures;
    bound[TEXSET_ID_DIFFUSE] = bound[TEXSET_ID_DIFFUSE_2] = bound[TEXSET_ID_DIFFUSE_3] = bound[TEXSET_ID_DIFFUSE_4] =
        texture;
    VexoOutputTargets::setVideoTexture(target->m_activeEntry.m_graphicComp, texture);
}

// Empties the slots but keeps the target and its active component; the next binding shows up there
// at once.
void VexoOutputTargetManager::unbindOutputTarget(StringID channel)
{
    OutputTarget* target = getOutputTarget(channel);
    if (!target)
        return;
    ResourceID* bound = target->m_activeEntry.m_boundTextures;
    bound[TEXSET_ID_DIFFUSE] = bound[TEXSET_ID_DIFFUSE_2] = bound[TEXSET_ID_DIFFUSE_3] = bound[TEXSET_ID_DIFFUSE_4] =
        ResourceID::Invalid;
    VexoOutputTargets::setVideoTexture(target->m_activeEntry.m_graphicComp, ResourceID::Invalid);
}

// Reaches the inactive components too, so one activated later already has this alpha.
void VexoOutputTargetManager::setAlpha(StringID channel, f32 alpha)
{
    if (OutputTarget* target = getOutputTarget(channel))
        for (IVexoOutputTarget* component : target->m_graphicComponents)
            component->setOutputAlpha(alpha);
}

// The values are not stored: a component that registers later keeps its own framing until the next
// call. A channel without a target is ignored.
void VexoOutputTargetManager::setOffsetAndScale(const StringID& channel, const Vec2d& offset, f32 scale,
                                                f32 renderQuadRatio)
{
    if (OutputTarget* target = getOutputTarget(channel))
        target->setOffsetAndScale(offset, scale, renderQuadRatio);
}

} // namespace QAN
