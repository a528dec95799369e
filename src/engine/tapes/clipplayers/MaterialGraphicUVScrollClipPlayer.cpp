/*
 * Turns on the scrolling of a texture-coordinate modifier while the clip is alive, and stops it on
 * exit or reinit. update and switchOff build the same block with enable at 1 or 0, and
 * forEachUvModifier carries it to applyValue. The speeds go into the translation fields that the
 * fixed translation player also writes.
 */
#include "engine/tapes/clipplayers/MaterialGraphicUVScrollClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/display/material/MaterialLayer.h"
#include "engine/tapes/clips/MaterialGraphicUVScrollClip.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(MaterialGraphicUVScrollClipPlayer)


void MaterialGraphicUVScrollClipPlayer::update(f64 localTime)
{
    // The seek evaluation updates ended clips without entering them: they
    // must not leave the scrolling on.
    if (!m_alive)
        return;
    const MaterialGraphicUVScrollClip* clip = DynamicCast<MaterialGraphicUVScrollClip>(m_clip);
    if (!clip)
        return;
    MaterialGraphicParams_Scroll params;
    params.enable = 1;
    params.uv.set(localTime, clip->m_curve_scrollU, clip->m_curve_scrollV);
    forEachUvModifier(&params);
}

void MaterialGraphicUVScrollClipPlayer::switchOff()
{
    const MaterialGraphicUVScrollClip* clip = DynamicCast<MaterialGraphicUVScrollClip>(m_clip);
    if (!clip)
        return;
    MaterialGraphicParams_Scroll params;
    params.enable = 0;
    // Those fields count as a plain offset once scrolling is off, so a speed of 0.3 left in
    // m_translationU would stay behind as a shift of 0.3.
    params.uv.clear(clip->m_curve_scrollU, clip->m_curve_scrollV, 0.0f);
    forEachUvModifier(&params);
}

void MaterialGraphicUVScrollClipPlayer::reinit()
{
    MaterialGraphicClipPlayer::reinit();
    switchOff();
}

void MaterialGraphicUVScrollClipPlayer::onExit()
{
    switchOff();
}

void MaterialGraphicUVScrollClipPlayer::applyValue(UVModifier& modifier, MaterialGraphicParams* params)
{
    const MaterialGraphicParams_Scroll& scroll = *static_cast<MaterialGraphicParams_Scroll*>(params);
    if (scroll.uv.m_isSet[0])
        modifier.m_translationU = scroll.uv.m_values[0];
    if (scroll.uv.m_isSet[1])
        modifier.m_translationV = scroll.uv.m_values[1];
    // Both axes follow the one enable value, whether or not their curves are set. If only U is
    // driven, V is switched to scrolling too, at whatever m_translationV already holds.
    modifier.m_animTranslationU = scroll.enable;
    modifier.m_animTranslationV = scroll.enable;
}

} // namespace QAN
