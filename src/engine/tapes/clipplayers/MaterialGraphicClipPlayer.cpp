/*
 * Finds the layer a material clip points at in every target's materials and hands it, or one
 * texture-coordinate modifier inside it, to the virtual applyValue. Both walks go through
 * forEachLayer and layerOf, so they skip the same materials. A derived player overrides the
 * overload it needs and passes its own params block, which travels through here untouched.
 */
#include "engine/tapes/clipplayers/MaterialGraphicClipPlayer.h"

#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/components/mesh3DComponent.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/tapes/clips/MaterialGraphicClip.h"

namespace QAN
{

MaterialLayer* MaterialGraphicClipPlayer::layerOf(GFX_MATERIAL* material) const
{
    const MaterialGraphicClip* clip = DynamicCast<MaterialGraphicClip>(m_clip);
    if (!clip || !material)
        return nullptr;
    constexpr u32 layerCount = sizeof(GFX_MATERIAL::LocalParams::m_layer) / sizeof(MaterialLayer);
    if (clip->m_layerIdx >= layerCount)
        return nullptr;
    // Local parameters have to be set up before getLayer is called; a material that still has none
    // afterwards is skipped.
    material->initLocalParamsIfNeeded();
    if (!material->hasLocalParams())
        return nullptr;
    return &material->getLayer(int(clip->m_layerIdx));
}

template <typename Fn>
void MaterialGraphicClipPlayer::forEachLayer(Fn&& fn)
{
    for (Actor* actor : updateActorArray())
    {
        if (const MaterialGraphicComponent* graphic = actor->GetComponent<MaterialGraphicComponent>())
            if (MaterialLayer* layer = layerOf(graphic->getMaterial()))
                fn(*layer);
        if (Mesh3DComponent* mesh = actor->GetComponent<Mesh3DComponent>())
            if (MaterialLayer* layer = layerOf(mesh->getCurrentMeshMaterial()))
                fn(*layer);
    }
}

void MaterialGraphicClipPlayer::forEachMaterialLayer(MaterialGraphicParams* params)
{
    forEachLayer([&](MaterialLayer& layer) { applyValue(layer, params); });
}

void MaterialGraphicClipPlayer::forEachUvModifier(MaterialGraphicParams* params)
{
    const MaterialGraphicClip* clip = DynamicCast<MaterialGraphicClip>(m_clip);
    if (!clip)
        return;
    const u32 index = clip->m_uvModifierIdx;
    forEachLayer([&](MaterialLayer& layer) {
        // The size is checked for each layer: with index 1, a layer holding one modifier is
        // skipped while a layer holding two gets its second one written.
        if (index < layer.m_UVModifiers.size())
            applyValue(layer.m_UVModifiers[index], params);
    });
}

} // namespace QAN
