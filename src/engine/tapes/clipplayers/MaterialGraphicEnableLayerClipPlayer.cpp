/*
 * Writes the clip's on/off value into its layer on each update, and gives layers back their own
 * initial flag on reinit. The first goes through forEachMaterialLayer and applyValue, the second
 * through a separate walk in restoreInitialState. The value is constant over the clip, so the
 * local time is ignored.
 */
#include "engine/tapes/clipplayers/MaterialGraphicEnableLayerClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/display/material/MaterialLayer.h"
#include "engine/tapes/clips/MaterialGraphicEnableLayerClip.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(MaterialGraphicEnableLayerClipPlayer)


void MaterialGraphicEnableLayerClipPlayer::update(f64)
{
    const MaterialGraphicEnableLayerClip* clip = DynamicCast<MaterialGraphicEnableLayerClip>(m_clip);
    if (!clip)
        return;
    MaterialGraphicParams_Enable params;
    params.enable = clip->m_layerEnabled;
    forEachMaterialLayer(&params);
}

void MaterialGraphicEnableLayerClipPlayer::reinit()
{
    MaterialGraphicClipPlayer::reinit();
    restoreInitialState();
}

void MaterialGraphicEnableLayerClipPlayer::restoreInitialState()
{
    // The flag to restore differs from layer to layer, so it is read from the layer itself rather
    // than from one shared params block. layerOf applies the same index and material checks as in
    // update.
    for (Actor* actor : updateActorArray())
        if (const MaterialGraphicComponent* graphic = actor->GetComponent<MaterialGraphicComponent>())
            if (MaterialLayer* layer = layerOf(graphic->getMaterial()))
                layer->m_enabled = layer->m_initialEnabled;
}

void MaterialGraphicEnableLayerClipPlayer::applyValue(MaterialLayer& layer, MaterialGraphicParams* params)
{
    layer.m_enabled = static_cast<MaterialGraphicParams_Enable*>(params)->enable;
}

} // namespace QAN
